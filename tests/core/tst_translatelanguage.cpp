/*
 * Checks text lookup by id in an XML table, and the Qt translation catalogue that is installed
 * according to the role in the settings file. Both sit behind process-wide singletons, so a table,
 * role or catalogue set by one test stays until another replaces it. Qt Test runs the slots in the
 * order of declaration, and that order matters: lookup() needs the table from initTestCase(),
 * which brokenTables() then replaces. The catalogue tests come last and set the role themselves
 * before each init().
 */
#include "core/BuiltinSettings.h"
#include "core/LanguageInternationalization.h"
#include "core/Paths.h"
#include "core/Translatelanguage.h"
#include "tests/support/TestMain.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <QTranslator>

class TestTranslatelanguage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void lookup_data();
    void lookup();
    void brokenTables_data();
    void brokenTables();
    void shippedTableHasTheTimeWords();
    void catalogueByRole_data();
    void catalogueByRole();
    void catalogueHoldsEveryEntryOfItsSource();

private:
    QString writeTable(const QByteArray &xml);
    QTemporaryDir m_tmp;
    QString m_teacherIni;
};

// The counter gives each table a file of its own, starting at table1.xml. If the file cannot be
// opened the path is returned all the same, and the loader then meets a missing file.
QString TestTranslatelanguage::writeTable(const QByteArray &xml)
{
    static int n = 0;
    const QString path = m_tmp.filePath(QStringLiteral("table%1.xml").arg(++n));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(xml);
    return path;
}

void TestTranslatelanguage::initTestCase()
{
    m_teacherIni = m_tmp.filePath(QStringLiteral("teacher.ini"));
    QFile f(m_teacherIni);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The one setting that makes a reader a teacher here; the student rows point to a file that
    // does not exist.
    f.write("[EnvConfig]\nrole=teacher\n");
    f.close();

    // Each entry serves a row of lookup_data(): a missing language, a repeated id, ids that differ
    // only in case, an element without an id, and text broken up by markup beside an empty <cn/>.
    Translatelanguage::instance()->loadFileForTesting(
        writeTable("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
                   "  <!-- a comment node is skipped -->\n"
                   "  <string id=\"cancel\"><en>Cancel</en><cn>取消</cn></string>\n"
                   "  <string id=\"onlyEn\"><en>English only</en></string>\n"
                   "  <string id=\"dup\"><en>first</en><cn>一</cn></string>\n"
                   "  <string id=\"dup\"><en>second</en><cn>二</cn></string>\n"
                   "  <string id=\"pelto\"><en>lower</en><cn>小</cn></string>\n"
                   "  <string id=\"Pelto\"><en>Upper</en><cn>大</cn></string>\n"
                   "  <item><en>no id</en></item>\n"
                   "  <string id=\"nested\"><en>one <b>two</b> three</en><cn/></string>\n"
                   "</root>\n"));
}

void TestTranslatelanguage::cleanupTestCase()
{
    // Takes the settings off the files in m_tmp, which are deleted together with this object.
    setBuiltinSettingsFileForTesting(QString());
}

void TestTranslatelanguage::lookup_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<QString>("id");
    // 0 picks the language by role (English for a teacher, Chinese otherwise), 1 is English and 2
    // is Chinese, whatever the role.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");

    QTest::newRow("student by role") << false << "cancel" << 0 << QStringLiteral("取消");
    QTest::newRow("teacher by role") << true << "cancel" << 0 << QStringLiteral("Cancel");
    QTest::newRow("explicit english") << false << "cancel" << 1 << QStringLiteral("Cancel");
    QTest::newRow("explicit chinese") << true << "cancel" << 2 << QStringLiteral("取消");
    // A missing language gives an empty text; there is no fall back to the other one.
    QTest::newRow("only en for student") << false << "onlyEn" << 0 << QString();
    QTest::newRow("only en for teacher") << true << "onlyEn" << 0 << QStringLiteral("English only");
    // A table that let later entries overwrite earlier ones would give "second".
    QTest::newRow("first duplicate wins") << true << "dup" << 0 << QStringLiteral("first");
    QTest::newRow("case lower") << true << "pelto" << 0 << QStringLiteral("lower");
    QTest::newRow("case upper") << true << "Pelto" << 0 << QStringLiteral("Upper");
    // The text of nested elements is joined in document order: "one " + "two" + " three".
    QTest::newRow("text inside markup") << true << "nested" << 0 << QStringLiteral("one two three");
    QTest::newRow("empty text") << false << "nested" << 0 << QString();
    QTest::newRow("unknown id") << false << "nothing" << 0 << QString();
    // A missing id attribute reads as empty.
    QTest::newRow("empty id matches an id-less element") << true << "" << 0 << QStringLiteral("no id");
}

void TestTranslatelanguage::lookup()
{
    QFETCH(bool, teacher);
    QFETCH(QString, id);
    QFETCH(int, language);
    // Only the role changes between rows while the table stays loaded, so translate() has to
    // follow the role without a reload.
    setBuiltinSettingsFileForTesting(teacher ? m_teacherIni : m_tmp.filePath(QStringLiteral("absent.ini")));
    QTEST(Translatelanguage::instance()->translate(id, language), "text");
}

void TestTranslatelanguage::brokenTables_data()
{
    QTest::addColumn<QByteArray>("xml");
    // The <string> element is never closed. A complete <en>Cancel</en> stands before the error,
    // and the test expects nothing of it to be kept.
    QTest::newRow("malformed") << QByteArray("<root><string id=\"cancel\"><en>Cancel</en></root>");
    QTest::newRow("empty") << QByteArray();
    // XML allows a single root element, so the sound first one must not be used either.
    QTest::newRow("a second root") << QByteArray("<root><string id=\"cancel\"><en>Cancel</en></string></root><root/>");
}

void TestTranslatelanguage::brokenTables()
{
    QFETCH(QByteArray, xml);
    Translatelanguage::instance()->loadFileForTesting(writeTable(xml));
    // Asks for English explicitly, so an empty answer cannot come from the role. For the first row
    // it also shows that the table of initTestCase() is gone.
    QCOMPARE(Translatelanguage::instance()->translate(QStringLiteral("cancel"), 1), QString());
    // A file that does not exist must leave the lookup empty too, rather than fail.
    Translatelanguage::instance()->loadFileForTesting(m_tmp.filePath(QStringLiteral("missing.xml")));
    QCOMPARE(Translatelanguage::instance()->translate(QStringLiteral("cancel"), 1), QString());
}

void TestTranslatelanguage::shippedTableHasTheTimeWords()
{
    // The table the build puts beside the program.
    const QString shipped = QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC);
    Translatelanguage::instance()->loadFileForTesting(shipped);
    for (const char *id : {"day", "hour", "minute", "second", "pelto", "cancel"}) {
        // The id doubles as the failure message, to show which word is missing.
        QVERIFY2(!Translatelanguage::instance()->translate(QString::fromLatin1(id), 1).isEmpty(), id);
        QVERIFY2(!Translatelanguage::instance()->translate(QString::fromLatin1(id), 2).isEmpty(), id);
    }
    // The placeholder marks where the number of days goes; without it the text would have no place
    // for the count.
    QVERIFY(Translatelanguage::instance()->translate(QStringLiteral("day"), 1).contains(QStringLiteral("%1")));
}

void TestTranslatelanguage::catalogueByRole_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("shown");

    // Rows alternate the roles: each init replaces what the one before installed.
    QTest::newRow("student loading panel") << false << "loadingWidget"
                                           << "There is nothing"
                                           << "这里什么都没有哦";
    QTest::newRow("teacher loading panel") << true << "loadingWidget"
                                           << "There is nothing"
                                           << "There is nothing";
    QTest::newRow("student banner") << false << "NetworkDisconnect"
                                    << "Network disconnect!"
                                    << "网络连接失败！";
    QTest::newRow("teacher banner") << true << "NetworkDisconnect"
                                    << "Network disconnect!"
                                    << "Network disconnect!";
    // The three blanks before the Chinese text belong to the translation and must survive loading.
    QTest::newRow("student leading blanks") << false << "WidgetMessage"
                                            << "Enter to send"
                                            << "   按Enter键发送信息";
    QTest::newRow("student line breaks")
        << false << "DeviceDetectingWidget"
        << "notes:\n1.Please make sure your PC is not mute\n2.Please set your speaker's volume level to maximum"
        << "问题排查:\n1. 请确保您的电脑没有静音\n2. 请将电脑扬声器音量开到最大";
    // The catalogue gives nothing for this text in this context, so QCoreApplication::translate()
    // returns the source text.
    QTest::newRow("student other context") << false << "WidgetMessage"
                                           << "Classroom"
                                           << "Classroom";
}

void TestTranslatelanguage::catalogueByRole()
{
    QFETCH(bool, teacher);
    QFETCH(QString, context);
    QFETCH(QString, source);
    setBuiltinSettingsFileForTesting(teacher ? m_teacherIni : m_tmp.filePath(QStringLiteral("absent.ini")));
    // Must follow the choice of settings file, because init() decides by the role whether to
    // install a catalogue.
    LanguageInternationalization::instance()->init();
    // A teacher sees the source texts, so no translator is held at all.
    QCOMPARE(LanguageInternationalization::instance()->translator() != nullptr, !teacher);
    QTEST(QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData()), "shown");
}

// Walks the .ts source embedded as a resource and asks the loaded catalogue for each message, so
// an entry lost on the way from source to catalogue is found.
void TestTranslatelanguage::catalogueHoldsEveryEntryOfItsSource()
{
    setBuiltinSettingsFileForTesting(m_tmp.filePath(QStringLiteral("absent.ini")));
    LanguageInternationalization::instance()->init();
    QTranslator *catalogue = LanguageInternationalization::instance()->translator();
    QVERIFY(catalogue);
    QCOMPARE(catalogue->language(), QStringLiteral("zh_CN"));

    QFile source(QStringLiteral(":/languages/change_language_CN.ts"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QDomDocument ts;
    QVERIFY(ts.setContent(&source));
    int contexts = 0;
    int messages = 0;
    for (QDomElement context = ts.documentElement().firstChildElement(QStringLiteral("context")); !context.isNull();
         context = context.nextSiblingElement(QStringLiteral("context"))) {
        ++contexts;
        const QByteArray name = context.firstChildElement(QStringLiteral("name")).text().toUtf8();
        for (QDomElement message = context.firstChildElement(QStringLiteral("message")); !message.isNull();
             message = message.nextSiblingElement(QStringLiteral("message"))) {
            ++messages;
            const QByteArray text = message.firstChildElement(QStringLiteral("source")).text().toUtf8();
            const QString translation = message.firstChildElement(QStringLiteral("translation")).text();
            // QTranslator returns an empty string for an unknown message, so an empty translation
            // here would match a missing entry and hide it.
            QVERIFY(!translation.isEmpty());
            // Asks the catalogue itself: QCoreApplication::translate() would fall back to the
            // source text.
            QCOMPARE(catalogue->translate(name.constData(), text.constData()), translation);
        }
    }
    // The totals guard the walk: with no elements found, the loops would check nothing and pass.
    // They have to be updated when entries are added to or removed from the source.
    QCOMPARE(contexts, 27);
    QCOMPARE(messages, 99);
}

PELTO_QTEST_GUILESS_MAIN(TestTranslatelanguage)
#include "tst_translatelanguage.moc"
