// The web engine plugin: not in the process until a web window or a courseware page is first opened,
// then loaded from the plugin folder and serving every hook; a missing plugin leaves the hooks returning
// null with a warning, once, without retrying or recursing.
#include "app/ChildProcesses.h"
#include "app/WebEngineLoader.h"
#include "tests/support/TestMain.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/AnimationWebPage.h"
#include "widgets/WebWindowHooks.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool webEngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt5WebEngineCore");
}

QString classNameOf(const QObject *object)
{
    return object ? QString::fromLatin1(object->metaObject()->className()) : QString();
}

} // namespace

class TestWebEngineLoader : public QObject
{
    Q_OBJECT

private slots:
    void missingPluginGivesNoWindow();
    void firstOpenLoadsThePlugin();
};

void TestWebEngineLoader::missingPluginGivesNoWindow()
{
    QTemporaryDir empty;
    WebEngineLoader::setPluginDirForTesting(empty.path());
    WebEngineLoader::installHooks();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^web engine plugin not loaded: ")));
    QVERIFY(!WebWindowHooks::openClassPage(
        QStringLiteral("50123"), QStringLiteral("t"), QStringLiteral("about:blank"), {}));
    // Not retried: the other hooks give no window either, and no second warning.
    QVERIFY(!WebWindowHooks::openContentPage(MinorTypeEnum(0), QStringLiteral("t"), QStringLiteral("about:blank"), {}));
    QWidget view;
    QVERIFY(!AnimationCoursewareView::makeWebPage(&view));
    QVERIFY(!WebEngineLoader::isLoaded());
    QVERIFY(!webEngineMapped());
}

void TestWebEngineLoader::firstOpenLoadsThePlugin()
{
    WebEngineLoader::setPluginDirForTesting(QStringLiteral(PELTO_PLUGIN_DIR));
    WebEngineLoader::installHooks();
    QVERIFY(!webEngineMapped());

    QStringList closedIds;
    QPointer<QWidget> window = WebWindowHooks::openMediaClassPage(QStringLiteral("50123"), QStringLiteral("课后练习"),
        QStringLiteral("about:blank"), [&closedIds](const QString &id) { closedIds << id; });
    QVERIFY(WebEngineLoader::isLoaded());
    QVERIFY(webEngineMapped());
    QCOMPARE(classNameOf(window), QStringLiteral("WebVideoPlayForm"));
    QCOMPARE(window->windowTitle(), QStringLiteral("课后练习"));
    QVERIFY(window->close());
    QCOMPARE(closedIds, QStringList {QStringLiteral("50123")});
    QTRY_VERIFY(window.isNull());

    // The plugin's openers and page factory now serve the hooks directly.
    window = WebWindowHooks::openClassPage(
        QStringLiteral("50124"), QStringLiteral("录屏回放"), QStringLiteral("about:blank"), {});
    QCOMPARE(classNameOf(window), QStringLiteral("WebVideoPlayForm"));
    window->close();
    QTRY_VERIFY(window.isNull());
    QWidget view;
    AnimationWebPage *page = AnimationCoursewareView::makeWebPage(&view);
    QCOMPARE(classNameOf(page), QStringLiteral("AnimationWebEnginePage"));
    QVERIFY(page->widget());
    delete page;

    // The engine's helper processes are this program's children: the end of the program ends them.
    const QList<qint64> helpers = ChildProcesses::descendantsOf(QCoreApplication::applicationPid());
    QVERIFY(!helpers.isEmpty());
    QVERIFY(ChildProcesses::endAll(5000) > 0);
    // Ended: gone, or a zombie the engine has not read the status of.
    const auto running = [&helpers] {
        QList<qint64> left;
        for (qint64 pid : helpers) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z "))
                left << pid;
        }
        return left;
    };
    QTRY_COMPARE(running(), QList<qint64> {});
}

PELTO_QTEST_MAIN(TestWebEngineLoader)
#include "tst_webengineloader.moc"
