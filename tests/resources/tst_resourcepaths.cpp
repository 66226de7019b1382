// Every resource path the program names in its code, forms and style sheets must be in the resources:
// a missing picture shows nothing and says nothing at run time.
#include "tests/support/TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWebChannel>

namespace {

// The product's folders; tests, tools and benchmarks name test files of their own.
const QStringList kProductFolders = {QStringLiteral("app"), QStringLiteral("chat"), QStringLiteral("classroom"),
    QStringLiteral("core"), QStringLiteral("device"), QStringLiteral("home"), QStringLiteral("login"),
    QStringLiteral("media"), QStringLiteral("net"), QStringLiteral("platform"), QStringLiteral("protocol"),
    QStringLiteral("resources"), QStringLiteral("rtc"), QStringLiteral("session"), QStringLiteral("signal"),
    QStringLiteral("upgrade"), QStringLiteral("whiteboard"), QStringLiteral("widgets")};

// ":/..." up to the first character no resource path has; a colon after a letter or digit is part of
// an address ("http://", "C:/") and starts none, nor does a scheme separator ("://") on its own.
QStringList resourcePaths(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(R"((?<![A-Za-z0-9_]):(/[A-Za-z0-9_%.-][A-Za-z0-9_%./-]*))"));
    QStringList found;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        QString path = it.next().captured(1);
        while (path.endsWith(QLatin1Char('.')))
            path.chop(1);
        if (path.size() > 1)
            found.append(path);
    }
    return found;
}

// A path with "%1" placeholders stands for its folder: some file there must exist. A path ending in
// "/" is a folder prefix.
bool resourceExists(const QString &path)
{
    const int placeholder = path.indexOf(QLatin1Char('%'));
    if (placeholder < 0 && !path.endsWith(QLatin1Char('/')))
        return QFileInfo::exists(QLatin1Char(':') + path);
    const QString stem = path.left(placeholder < 0 ? path.size() : placeholder);
    const QString folder = stem.left(stem.lastIndexOf(QLatin1Char('/')) + 1);
    const QString namePrefix = stem.mid(folder.size());
    QDirIterator it(QLatin1Char(':') + folder);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().startsWith(namePrefix))
            return true;
    }
    return false;
}

} // namespace

class TestResourcePaths : public QObject
{
    Q_OBJECT
private slots:
    void extraction_data();
    void extraction();
    void namedPathsExist_data();
    void namedPathsExist();
};

void TestResourcePaths::extraction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("C++ literal") << R"(QPixmap(QStringLiteral(":/image/login/logo.png")))"
                                 << QStringList {QStringLiteral("/image/login/logo.png")};
    QTest::newRow("style sheet url") << "border-image: url(:/image/class/logo.png);"
                                     << QStringList {QStringLiteral("/image/class/logo.png")};
    QTest::newRow("form iconset") << "<normaloff>:/image/class/icon_logo.png</normaloff>"
                                  << QStringList {QStringLiteral("/image/class/icon_logo.png")};
    QTest::newRow("placeholder") << R"(":/image/background/%1_hover.png")"
                                 << QStringList {QStringLiteral("/image/background/%1_hover.png")};
    QTest::newRow("folder prefix") << R"(QStringLiteral(":/image/class/pens/") + name)"
                                   << QStringList {QStringLiteral("/image/class/pens/")};
    QTest::newRow("web address") << "http://127.0.0.1:8080/index.html" << QStringList();
    QTest::newRow("scheme separator") << R"(url.contains(QLatin1String("://")))" << QStringList();
    QTest::newRow("sentence end") << "see :/qss/main.qss." << QStringList {QStringLiteral("/qss/main.qss")};
}

void TestResourcePaths::extraction()
{
    QFETCH(QString, text);
    QFETCH(QStringList, paths);
    QCOMPARE(resourcePaths(text), paths);
}

void TestResourcePaths::namedPathsExist_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("namedIn");
    // The web channel's script is a resource of Qt's library, there once the library is in use.
    const QWebChannel channel;
    Q_UNUSED(channel)
    const QDir root(QStringLiteral(PELTO_SOURCE_ROOT));
    QMap<QString, QStringList> named;
    for (const QString &folder : kProductFolders) {
        QDirIterator it(root.filePath(folder),
            {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui"), QStringLiteral("*.qss")},
            QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            const QString text = QString::fromUtf8(file.readAll());
            for (const QString &path : resourcePaths(text))
                named[path].append(root.relativeFilePath(file.fileName()));
        }
    }
    QVERIFY2(named.size() > 100, "the scan found too few resource paths: is the source root right?");
    for (auto it = named.cbegin(); it != named.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
}

void TestResourcePaths::namedPathsExist()
{
    QFETCH(QString, path);
    QFETCH(QStringList, namedIn);
    namedIn.removeDuplicates();
    QVERIFY2(
        resourceExists(path), qPrintable(QStringLiteral("missing from the resources, named in ") + namedIn.join(", ")));
}

PELTO_QTEST_MAIN(TestResourcePaths)
#include "tst_resourcepaths.moc"
