/*
 * Checks how Translatelanguage turns an id and a language number into text, first against small
 * XML tables written to a temporary folder, then against the shipped one. The singleton keeps the
 * table loaded last, and Qt Test runs the slots in declaration order, so lookup has to come before
 * brokenTables and shippedTableHasTheTimeWords, which replace the table loaded by initTestCase.
 * Language 0 follows the role in the settings file, while 1 and 2 pick English and Chinese
 * whatever the role.
 */
#include "app/BuiltinSettings.h"
#include "app/Paths.h"
#include "app/Translatelanguage.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>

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

private:
    QString writeTable(const QByteArray &xml);
    QTemporaryDir m_tmp;
    QString m_teacherIni;
};

QString TestTranslatelanguage::writeTable(const QByteArray &xml)
{
    // The counter gives each call a new name (table1.xml, table2.xml), so a later table never
    // overwrites an earlier one.
    static int n = 0;
    const QString path = m_tmp.filePath(QStringLiteral("table%1.xml").arg(++n));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(xml);
    // The path is returned even if the open failed; the file is closed, and so flushed, as f goes
    // out of scope, before the caller loads it.
    return path;
}

void TestTranslatelanguage::initTestCase()
{
    m_teacherIni = m_tmp.filePath(QStringLiteral("teacher.ini"));
    QFile f(m_teacherIni);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[EnvConfig]\nrole=teacher\n");
    f.close();

    Translatelanguage::instance()->loadFileForTesting(writeTable(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
        "  <!-- a comment node is skipped -->\n"
        "  <string id=\"cancel\"><en>Cancel</en><cn>取消</cn></string>\n"
        "  <string id=\"onlyEn\"><en>English only</en></string>\n"
        "  <string id=\"dup\"><en>first</en><cn>一</cn></string>\n"
        "  <string id=\"dup\"><en>second</en><cn>二</cn></string>\n"
        "  <string id=\"pelto\"><en>lower</en><cn>小</cn></string>\n"
        "  <string id=\"Pelto\"><en>Upper</en><cn>大</cn></string>\n"
        "  <item><en>no id</en></item>\n"
        "</root>\n"));
}

void TestTranslatelanguage::cleanupTestCase()
{
    // The last lookup row leaves the settings override pointing into m_tmp, whose folder is
    // deleted with this object.
    setBuiltinSettingsFileForTesting(QString());
}

void TestTranslatelanguage::lookup_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");

    QTest::newRow("student by role") << false << "cancel" << 0 << QStringLiteral("取消");
    QTest::newRow("teacher by role") << true << "cancel" << 0 << QStringLiteral("Cancel");
    QTest::newRow("explicit english") << false << "cancel" << 1 << QStringLiteral("Cancel");
    QTest::newRow("explicit chinese") << true << "cancel" << 2 << QStringLiteral("取消");
    // A missing cn element gives empty text; there is no fallback to English.
    QTest::newRow("only en for student") << false << "onlyEn" << 0 << QString();
    QTest::newRow("only en for teacher") << true << "onlyEn" << 0 << QStringLiteral("English only");
    QTest::newRow("first duplicate wins") << true << "dup" << 0 << QStringLiteral("first");
    QTest::newRow("case lower") << true << "pelto" << 0 << QStringLiteral("lower");
    QTest::newRow("case upper") << true << "Pelto" << 0 << QStringLiteral("Upper");
    QTest::newRow("unknown id") << false << "nothing" << 0 << QString();
    // A missing id attribute reads as empty.
    QTest::newRow("empty id matches an id-less element") << true << "" << 0 << QStringLiteral("no id");
}

void TestTranslatelanguage::lookup()
{
    QFETCH(bool, teacher);
    QFETCH(QString, id);
    QFETCH(int, language);
    // absent.ini is never created, so the student rows also show that a missing settings file
    // counts as not being a teacher. The role changes between rows without the table being
    // reloaded.
    setBuiltinSettingsFileForTesting(teacher ? m_teacherIni : m_tmp.filePath(QStringLiteral("absent.ini")));
    QTEST(Translatelanguage::instance()->translate(id, language), "text");
}

void TestTranslatelanguage::brokenTables_data()
{
    QTest::addColumn<QByteArray>("xml");
    // The string element is complete and only the closing root tag is missing, yet the whole table
    // must be refused.
    QTest::newRow("malformed") << QByteArray("<root><string id=\"cancel\"><en>Cancel</en></root>");
    QTest::newRow("empty") << QByteArray();
}

void TestTranslatelanguage::brokenTables()
{
    QFETCH(QByteArray, xml);
    Translatelanguage::instance()->loadFileForTesting(writeTable(xml));
    // On the first row the good table was still loaded, so an empty result also shows that a
    // failed load drops the old entries.
    QCOMPARE(Translatelanguage::instance()->translate(QStringLiteral("cancel"), 1), QString());
    Translatelanguage::instance()->loadFileForTesting(m_tmp.filePath(QStringLiteral("missing.xml")));
    QCOMPARE(Translatelanguage::instance()->translate(QStringLiteral("cancel"), 1), QString());
}

void TestTranslatelanguage::shippedTableHasTheTimeWords()
{
    // The table the build puts beside the program.
    const QString shipped = QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC);
    Translatelanguage::instance()->loadFileForTesting(shipped);
    for (const char *id : {"day", "hour", "minute", "second", "pelto", "cancel"}) {
        // The id doubles as the failure message, naming the word that has no text.
        QVERIFY2(!Translatelanguage::instance()->translate(QString::fromLatin1(id), 1).isEmpty(), id);
        QVERIFY2(!Translatelanguage::instance()->translate(QString::fromLatin1(id), 2).isEmpty(), id);
    }
    // The day text must keep its %1 placeholder, where QString::arg can put a number.
    QVERIFY(Translatelanguage::instance()->translate(QStringLiteral("day"), 1).contains(QStringLiteral("%1")));
}

PELTO_QTEST_GUILESS_MAIN(TestTranslatelanguage)
#include "tst_translatelanguage.moc"
