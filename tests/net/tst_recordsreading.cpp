/*
 * Checks what ends up in record fields when JSON values have the wrong kind, are null, are missing
 * or sit in broken text. The tests give a field a recognisable start value, read into it through a
 * RecordReader or a response parser while a LogCapture is alive, then compare the field and often
 * the logged lines. A start value that survives means the key was taken as absent, whereas a zero
 * or empty value means it was present but null or unreadable. The table functions hold the cases,
 * and the function of the same name without _data runs once for each row.
 */
#include "core/JsonStringVector.h"
#include "core/JsonText.h"
#include "core/RecordReaders.h"
#include "net/AppConfigData.h"
#include "net/MaterialRecords.h"
#include "tests/net/LogCapture.h"
#include "tests/support/TestMain.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// {"v": json}, or an empty object for a null json (the key is then absent).
QJsonObject rowObject(const QByteArray &json)
{
    // Tests for null and not for empty: only a default-built QByteArray stands for a missing key.
    // The four letters "null" are a non-null array and give {"v":null}, where the key is present.
    if (json.isNull())
        return {};
    // Text that does not parse gives an empty object without any error, which looks the same as an
    // absent key. valueRules guards against that with its contains() check.
    return QJsonDocument::fromJson("{\"v\":" + json + "}").object();
}

// Reduces records to one text each, in order, so that both kinds of list can be compared as a
// QStringList. A record that was read as empty still shows up, as "".
QStringList cnTexts(const QVector<ClassMsgEntity> &list)
{
    QStringList texts;
    for (const ClassMsgEntity &entry : list)
        texts << entry.content_cn;
    return texts;
}

} // namespace

// Qt Test pairs the slots by name: valueRules_data fills the table for valueRules, so a renamed
// test needs its _data slot renamed too. The class has no fields, so nothing passes from one test
// to the next.
class TestRecordsReading : public QObject
{
    Q_OBJECT
private slots:
    void valueRules_data();
    void valueRules();
    void lists_data();
    void lists();
    void nestedObjectOfWrongKindKeepsFields();
    void keyIsReadOnce();
    void answerParser_data();
    void answerParser();
    void valueParsersAfterTextStep();
};

void TestRecordsReading::valueRules_data()
{
    // Rows stream their values in the order of these columns, and QFETCH in valueRules has to use
    // the same names and types, or the test aborts at run time.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("json"); // null: the key is absent
    // A QVariant lets int, double, bool and QString results share one column.
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("warns");

    // Fields start at 7, 7.5, true and "keep", so an absent key shows as unchanged.
    QTest::newRow("int from number") << "int" << QByteArray("30") << QVariant(30) << false;
    QTest::newRow("int from string") << "int" << QByteArray("\"30\"") << QVariant(30) << false;
    QTest::newRow("int from negative string") << "int" << QByteArray("\"-12\"") << QVariant(-12) << false;
    // A whole number written with a fraction part still counts as an int, so 30.0 gives 30. The
    // next row shows that 30.5 is neither rounded nor cut to 30: it gives 0 and a warning.
    QTest::newRow("int from 30.0") << "int" << QByteArray("30.0") << QVariant(30) << false;
    QTest::newRow("int from 30.5") << "int" << QByteArray("30.5") << QVariant(0) << true;
    QTest::newRow("int from string 30.5") << "int" << QByteArray("\"30.5\"") << QVariant(0) << true;
    QTest::newRow("int from word") << "int" << QByteArray("\"abc\"") << QVariant(0) << true;
    // 3000000000 is above the int maximum of 2147483647. It has to become 0 with a warning, not a
    // wrapped negative number.
    QTest::newRow("int above range") << "int" << QByteArray("3000000000") << QVariant(0) << true;
    QTest::newRow("int from flag") << "int" << QByteArray("true") << QVariant(0) << true;
    QTest::newRow("int from array") << "int" << QByteArray("[1]") << QVariant(0) << true;
    // Null and absent differ: null sets the field to 0 without a warning, while an absent key
    // leaves the 7 alone.
    QTest::newRow("int from null") << "int" << QByteArray("null") << QVariant(0) << false;
    QTest::newRow("int absent") << "int" << QByteArray() << QVariant(7) << false;

    QTest::newRow("real from number") << "real" << QByteArray("2.25") << QVariant(2.25) << false;
    QTest::newRow("real above int range") << "real" << QByteArray("4294967295") << QVariant(4294967295.0) << false;
    // Doubles are stricter than ints here: "30" in quotes is accepted for an int, but "2.25" in
    // quotes gives 0.0 and a warning.
    QTest::newRow("real from string") << "real" << QByteArray("\"2.25\"") << QVariant(0.0) << true;
    QTest::newRow("real from null") << "real" << QByteArray("null") << QVariant(0.0) << false;
    QTest::newRow("real absent") << "real" << QByteArray() << QVariant(7.5) << false;

    QTest::newRow("flag true") << "flag" << QByteArray("true") << QVariant(true) << false;
    QTest::newRow("flag false") << "flag" << QByteArray("false") << QVariant(false) << false;
    // Only the JSON values true and false count as flags. The number 1 and the text "true" both
    // give false with a warning.
    QTest::newRow("flag from 1") << "flag" << QByteArray("1") << QVariant(false) << true;
    QTest::newRow("flag from text true") << "flag" << QByteArray("\"true\"") << QVariant(false) << true;
    QTest::newRow("flag from null") << "flag" << QByteArray("null") << QVariant(false) << false;
    QTest::newRow("flag absent") << "flag" << QByteArray() << QVariant(true) << false;

    QTest::newRow("text from string") << "text" << QByteArray("\"abc\"") << QVariant("abc") << false;
    QTest::newRow("text from number") << "text" << QByteArray("30") << QVariant("30") << false;
    QTest::newRow("text from negative number") << "text" << QByteArray("-5") << QVariant("-5") << false;
    // 12345678901 does not fit in 32 bits, so a text field must not take numbers by way of an int.
    QTest::newRow("text from long id") << "text" << QByteArray("12345678901") << QVariant("12345678901") << false;
    // A double cannot hold this id: it would come back as 1234567890123456768. The row passes only
    // if the integer is kept in 64 bits all the way to the text.
    QTest::newRow("text from id past 2^53")
        << "text" << QByteArray("1234567890123456789") << QVariant("1234567890123456789") << false;
    QTest::newRow("text from largest id")
        << "text" << QByteArray("9223372036854775807") << QVariant("9223372036854775807") << false;
    // As a double this id would round up to 2^63, which is already outside the signed 64-bit
    // range, so reading it through a double cannot give the right digits.
    QTest::newRow("text from id next to 2^63")
        << "text" << QByteArray("9223372036854775806") << QVariant("9223372036854775806") << false;
    QTest::newRow("text from smallest id")
        << "text" << QByteArray("-9223372036854775808") << QVariant("-9223372036854775808") << false;
    QTest::newRow("text from id text near 2^63")
        << "text" << QByteArray("\"9223372036854775806\"") << QVariant("9223372036854775806") << false;
    // One more than the largest signed 64-bit value. The text becomes "0" with a warning instead
    // of a rounded number.
    QTest::newRow("text from number past 64 bits")
        << "text" << QByteArray("9223372036854775808") << QVariant("0") << true;
    QTest::newRow("int from id past 2^53") << "int" << QByteArray("1234567890123456789") << QVariant(0) << true;
    // A number that is not a usable integer gives the text "0", while a value that is no number at
    // all, such as true or an object, gives an empty text.
    QTest::newRow("text from fraction") << "text" << QByteArray("30.5") << QVariant("0") << true;
    QTest::newRow("text from true") << "text" << QByteArray("true") << QVariant("") << true;
    QTest::newRow("text from false") << "text" << QByteArray("false") << QVariant("") << true;
    QTest::newRow("text from object") << "text" << QByteArray("{\"a\":1}") << QVariant("") << true;
    QTest::newRow("text from null") << "text" << QByteArray("null") << QVariant("") << false;
    QTest::newRow("text absent") << "text" << QByteArray() << QVariant("keep") << false;
}

// Reads one key into a field of the type named by the row, then checks both the value and the
// number of warnings. The start values differ from the 0, 0.0, false and "" that unreadable values
// give, so "kept" and "reset" cannot be confused.
void TestRecordsReading::valueRules()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, json);
    QFETCH(QVariant, expected);
    QFETCH(bool, warns);

    const QJsonObject object = rowObject(json);
    // Catches a mistyped row. Bad JSON such as abc without quotes would give an empty object and
    // quietly test the absent case instead.
    QCOMPARE(object.contains(QLatin1String("v")), !json.isNull());

    LogCapture log;
    RecordReader in(object, QStringLiteral("Row"));
    QVariant actual;
    // The type of the local variable picks the read() overload, and the kind only picks the
    // branch. Any kind other than the three named ones lands in the text branch, so a misspelt
    // kind would be tested as text.
    if (kind == QLatin1String("int")) {
        int field = 7;
        in.read("v", field);
        actual = field;
    } else if (kind == QLatin1String("real")) {
        double field = 7.5;
        in.read("v", field);
        actual = field;
    } else if (kind == QLatin1String("flag")) {
        bool field = true;
        in.read("v", field);
        actual = field;
    } else {
        QString field = QStringLiteral("keep");
        in.read("v", field);
        actual = field;
    }
    QCOMPARE(actual, expected);

    // A value that cannot be read is one warning naming the field, and never the value itself.
    const QStringList warnings = log.warnings();
    QCOMPARE(warnings.size(), warns ? 1 : 0);
    if (warns) {
        // The field is named by the reader's own name, "Row", joined to the key "v" with a dot.
        QVERIFY2(warnings.first().startsWith(QLatin1String("json field Row.v holds ")), qPrintable(warnings.first()));
        // This has force for the "int from word" row, the one row that both holds abc and warns.
        QVERIFY(!warnings.first().contains(QLatin1String("abc")));
    }
}

void TestRecordsReading::lists_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("expected");
    // A count and not a flag as in valueRules_data, because elements of one list can each warn.
    QTest::addColumn<int>("warnings");

    // Lists start with one entry "old".
    QTest::newRow("records: object, number, object")
        << "records" << QByteArray(R"([{"content_cn":"a"},5,{"content_cn":"c"}])") << QStringList {"a", "", "c"} << 1;
    // Elements that cannot be read are not dropped, so positions stay stable: a null element
    // becomes an empty record without a warning, and the 5 in the row above becomes an empty
    // record with one.
    QTest::newRow("records: null element") << "records" << QByteArray("[null]") << QStringList {""} << 0;
    QTest::newRow("records: empty array") << "records" << QByteArray("[]") << QStringList() << 0;
    // A value that is no array clears the list, so "old" goes too. Only an absent key keeps the
    // earlier entries.
    QTest::newRow("records: object empties") << "records" << QByteArray(R"({"content_cn":"a"})") << QStringList() << 1;
    QTest::newRow("records: string empties") << "records" << QByteArray("\"a\"") << QStringList() << 1;
    QTest::newRow("records: null empties") << "records" << QByteArray("null") << QStringList() << 0;
    QTest::newRow("records: absent keeps") << "records" << QByteArray() << QStringList {"old"} << 0;

    // Elements follow the rules for a single text: 5 gives "5" and null gives "" silently, while
    // 2.5, true, {} and [] each warn, which makes the 4.
    QTest::newRow("texts: mixed array") << "texts" << QByteArray(R"(["a",5,2.5,true,null,{},[]])")
                                        << QStringList {"a", "5", "0", "", "", "", ""} << 4;
    QTest::newRow("texts: object empties") << "texts" << QByteArray("{}") << QStringList() << 1;
    QTest::newRow("texts: string empties") << "texts" << QByteArray("\"a\"") << QStringList() << 1;
    QTest::newRow("texts: null empties") << "texts" << QByteArray("null") << QStringList() << 0;
    QTest::newRow("texts: absent keeps") << "texts" << QByteArray() << QStringList {"old"} << 0;
}

// Runs readList or readTexts on a list that already has one entry, so the rows show whether the
// old content is replaced or kept.
void TestRecordsReading::lists()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, json);
    QFETCH(QStringList, expected);
    QFETCH(int, warnings);

    LogCapture log;
    RecordReader in(rowObject(json), QStringLiteral("Row"));
    QStringList actual;
    if (kind == QLatin1String("records")) {
        QVector<ClassMsgEntity> list {ClassMsgEntity {QStringLiteral("old"), QString()}};
        // The parser function is called for the single records, while the reader deals with the
        // array and the kinds of its elements.
        in.readList("v", list, fromJsonClassMsgEntity);
        actual = cnTexts(list);
    } else {
        QVector<QString> list {QStringLiteral("old")};
        in.readTexts("v", list);
        actual = QStringList(list.cbegin(), list.cend());
    }
    QCOMPARE(actual, expected);
    QCOMPARE(log.warnings().size(), warnings);
    // The prefix ends at Row.v, without the " holds " that valueRules asks for, which leaves room
    // for more text after the field name.
    for (const QString &line : log.warnings())
        QVERIFY2(line.startsWith(QLatin1String("json field Row.v")), qPrintable(line));
}

// A wrong kind where an object belongs acts like an object without keys, so the inner fields keep
// their values. That differs from plain values and lists, where a wrong kind resets the field.
void TestRecordsReading::nestedObjectOfWrongKindKeepsFields()
{
    const QJsonObject object = QJsonDocument::fromJson(R"({"group":"x","course":[1],"none":null})").object();
    LogCapture log;
    RecordReader in(object, QStringLiteral("Row"));

    QString grouped = QStringLiteral("keep");
    in.nested("group").read("a", grouped);
    AnimationCourse course;
    course.name = QStringLiteral("keep");
    // readRecord with a parser function follows the same rule as nested(), and its warning has the
    // same wording.
    in.readRecord("course", course, fromJsonAnimationCourse);
    QString nulled = QStringLiteral("keep");
    // Null is silent here as elsewhere, but it does not clear the inner field: "a" merely counts
    // as absent.
    in.nested("none").read("a", nulled);
    QString missing = QStringLiteral("keep");
    in.nested("missing").read("a", missing);

    QCOMPARE(grouped, QStringLiteral("keep"));
    QCOMPARE(course.name, QStringLiteral("keep"));
    QCOMPARE(nulled, QStringLiteral("keep"));
    QCOMPARE(missing, QStringLiteral("keep"));
    // Compared as a whole list, so the order of the reads matters and the null and missing objects
    // must not add a line.
    const QStringList expected {
        QStringLiteral("json field Row.group holds a string where an object is expected, read as no keys"),
        QStringLiteral("json field Row.course holds an array where an object is expected, read as no keys"),
    };
    QCOMPARE(log.warnings(), expected);
}

// A read uses the key up: the second read of "v" finds nothing and keeps its start value. A parser
// that needs a value twice has to read it once and copy it.
void TestRecordsReading::keyIsReadOnce()
{
    RecordReader in(QJsonDocument::fromJson(R"({"v":"first"})").object(), QStringLiteral("Row"));
    QString first;
    QString second = QStringLiteral("keep");
    in.read("v", first);
    in.read("v", second);
    QCOMPARE(first, QStringLiteral("first"));
    QCOMPARE(second, QStringLiteral("keep"));
}

void TestRecordsReading::answerParser_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("errorMsg");
    QTest::addColumn<QString>("url");

    // The record starts as 99 / "old" / "keep".
    QTest::newRow("url read") << QByteArray(R"({"errorCode":200,"errorMsg":"","data":{"url":"https://a.test/x"}})")
                              << true << 200 << ""
                              << "https://a.test/x";
    // With no url key in data the record's old url stays, so a caller that reuses a record can see
    // the url of an earlier answer.
    QTest::newRow("empty data") << QByteArray(R"({"errorCode":200,"errorMsg":"","data":{}})") << true << 200 << ""
                                << "keep";
    QTest::newRow("data null") << QByteArray(R"({"errorCode":200,"errorMsg":"ok","data":null})") << true << 200 << "ok"
                               << "keep";
    QTest::newRow("data absent") << QByteArray(R"({"errorCode":200})") << true << 200 << "old"
                                 << "keep";
    // The wrong kind of data does not fail the parse: errorCode is still taken, and only the url
    // is left as it was.
    QTest::newRow("data a string") << QByteArray(R"({"errorCode":200,"data":"x"})") << true << 200 << "old"
                                   << "keep";
    QTest::newRow("errorCode as text") << QByteArray(R"({"errorCode":"200","data":{"url":"u"}})") << true << 200
                                       << "old"
                                       << "u";
    // The return value tells whether the text was JSON, not whether the server reported success.
    // Callers have to look at errorCode themselves.
    QTest::newRow("failure code still parses")
        << QByteArray(R"({"errorCode":410,"errorMsg":"gone"})") << true << 410 << "gone"
        << "keep";
    // Valid JSON that is no object returns true yet changes nothing, so errorCode stays 99.
    QTest::newRow("top level array") << QByteArray("[1,2]") << true << 99 << "old"
                                     << "keep";
    QTest::newRow("html page") << QByteArray("<html>busy</html>") << false << 99 << "old"
                               << "keep";
    // Nothing is taken from the part before the cut: errorCode stays 99 although 200 was readable.
    QTest::newRow("cut short") << QByteArray(R"({"errorCode":200,"data":{"url":)") << false << 99 << "old"
                               << "keep";
    QTest::newRow("empty text") << QByteArray("") << false << 99 << "old"
                                << "keep";
    // A repeated key rejects the whole text, so neither "a" nor "b" reaches url and errorCode
    // stays 99.
    QTest::newRow("a key twice") << QByteArray(R"({"errorCode":200,"data":{"url":"a"},"data":{"url":"b"}})") << false
                                 << 99 << "old"
                                 << "keep";
}

// Parses into a record with preset fields, so fields the answer does not touch can be told from
// those it sets.
void TestRecordsReading::answerParser()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, parsed);
    QFETCH(int, errorCode);
    QFETCH(QString, errorMsg);
    QFETCH(QString, url);

    WebUrlEntity record;
    record.errorCode = 99;
    record.errorMsg = QStringLiteral("old");
    record.url = QStringLiteral("keep");
    LogCapture log;
    QCOMPARE(parseWebUrlResponse(QString::fromUtf8(text), record), parsed);
    QCOMPARE(record.errorCode, errorCode);
    QCOMPARE(record.errorMsg, errorMsg);
    QCOMPARE(record.url, url);

    // Parses the same bytes again just to learn the error number, so the expected line needs no
    // fixed code for each broken row.
    QJsonParseError error;
    parseJsonText(text, &error);
    // Only critical lines are compared, so warnings about single fields do not matter here. The
    // text is filled in by the last arg(), which keeps a percent sign inside it from being
    // replaced.
    const QStringList expected = parsed
        ? QStringList()
        : QStringList {
            QStringLiteral("parse json error:%1, json:%2").arg(int(error.error)).arg(QString::fromUtf8(text))};
    QCOMPARE(log.lines(QtCriticalMsg), expected);
}

// Covers the route in two steps, where parseResponseObject turns text into an object and a second
// function fills the record from it.
void TestRecordsReading::valueParsersAfterTextStep()
{
    // Windows that hand over a parsed answer run the text step first, with the same critical line.
    QJsonObject answer;
    LogCapture log;
    QVERIFY(!RecordReaders::parseResponseObject(QStringLiteral("not json"), answer));
    // Counted before the second parse below, since both share one capture.
    QCOMPARE(log.lines(QtCriticalMsg).size(), 1);
    QVERIFY(log.lines(QtCriticalMsg).first().startsWith(QLatin1String("parse json error:")));

    QVERIFY(RecordReaders::parseResponseObject(
        QStringLiteral(R"({"errorCode":200,"data":{"class_late_count_down":{"show":1}}})"), answer));
    LateCountDownConfig config;
    parseLateCountDownResponse(answer, config);
    QCOMPARE(config.errorCode, 200);
    QCOMPARE(config.show, 1);
    // The answer holds show but no limit, and limit comes out as 0.
    QCOMPARE(config.limit, 0);
}

// Q_OBJECT stands in a .cpp file here, so the moc output has to be included after the class, or
// the program does not link.
PELTO_QTEST_GUILESS_MAIN(TestRecordsReading)
#include "tst_recordsreading.moc"
