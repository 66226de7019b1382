/*
 * Checks the event log from the building of a record to the line on disk. EventRecord collects
 * attributes through chained calls; body() returns the members without outer braces, and write()
 * sends the record to the shared DottingLog, which adds the time stamp and the braces. Some tests
 * compare this text literally, others parse the line to prove that hostile or personal text leaves
 * valid JSON. Each test or data row starts with a fixed clock and a fresh file, and cleanup undoes
 * the shared state. The last test covers the category string that LogEventMgr derives from the
 * built-in settings.
 */
#include "core/BuiltinSettings.h"
#include "core/DottingLog.h"
#include "core/EventRecord.h"
#include "core/LogEventMgr.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <limits>

namespace {

constexpr qint64 kInstant = 1588302000123;

// A record ends with a line break here, so n records give n + 1 entries and the last one is empty.
// An unreadable file gives an empty list.
QStringList linesOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

// Malformed text and JSON that is no object both come back as an empty object, so callers only
// need to test isEmpty(). They also pass the raw line to QVERIFY2 where they want to see what
// failed.
QJsonObject parsed(const QString &line)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QJsonObject();
    return doc.object();
}

} // namespace

class TestEventLog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void recordBodies_data();
    void recordBodies();
    void textValuesStayValidJson_data();
    void textValuesStayValidJson();
    void rawJsonMembers();
    void personalDataMasked_data();
    void personalDataMasked();

    void linesCarryServerTime();
    void offsetUntilNextOpen();
    void nothingWrittenWhileClosed();
    void failedOpen();

    void eventCategory_data();
    void eventCategory();

private:
    QString path() const { return m_tmp.filePath(QStringLiteral("events.log")); }
    QTemporaryDir m_tmp;
};

void TestEventLog::init()
{
    // Opening does not promise an empty file, so the previous row's records are removed before the
    // log is opened.
    QFile::remove(path());
    pelto::test::TestServices::clock().set(kInstant);
    QVERIFY(DottingLog::instance()->open(path()));
}

void TestEventLog::cleanup()
{
    DottingLog::instance()->close();
    // The offset lives in the shared instance, and a test may leave it changed, as
    // linesCarryServerTime does with -1500.
    DottingLog::instance()->setTimeOffset(0);
    pelto::test::TestServices::clock().followSystem();
    // Ends the use of the settings file that eventCategory puts in place, so that it cannot affect
    // a later test.
    setBuiltinSettingsFileForTesting(QString());
}

// The bodies are already built here, while the rows are being added; the test function merely
// compares two strings. Nothing is written to the log, hence no time stamp in the expected texts.
void TestEventLog::recordBodies_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    // Without attributes the whole "attribute" member is left out, rather than written as an empty
    // object.
    QTest::newRow("no attribute") << EventRecord(203, QStringLiteral("app_slow")).body()
                                  << R"("event_id":203,"event_name":"app_slow")";
    QTest::newRow("room as text")
        << EventRecord(231, QStringLiteral("user_join_room_start"))
               .text(QStringLiteral("room"), QStringLiteral("1234"))
               .body()
        << R"("event_id":231,"event_name":"user_join_room_start","attribute":{"room":"1234"})";
    // Attributes appear in the order of the calls, text in quotes and numbers without them.
    QTest::newRow("order kept, numbers bare")
        << EventRecord(102, QStringLiteral("http_error"))
               .text(QStringLiteral("source"), QStringLiteral("/PTV1/x"))
               .number(QStringLiteral("type"), 2)
               .number(QStringLiteral("error_code"), qint64(-333))
               .body()
        << R"("event_id":102,"event_name":"http_error","attribute":{"source":"/PTV1/x","type":2,"error_code":-333})";
    // The largest quint64 needs all 64 bits. A detour through double, which is exact only up to
    // 2^53, would change its last digits.
    QTest::newRow("room as number, other integer types")
        << EventRecord(420, QStringLiteral("micro_class_enter"))
               .number(QStringLiteral("room"), quint64(std::numeric_limits<quint64>::max()))
               .number(QStringLiteral("mid"), 7u)
               .number(QStringLiteral("source"), short(1))
               .body()
        << R"("event_id":420,"event_name":"micro_class_enter","attribute":{"room":18446744073709551615,"mid":7,"source":1})";
    // 50001 is written bare. 0591 keeps its quotes because JSON allows no leading zero and the
    // digit would be lost; -5 is quoted as well, though it would be a valid number, and a null
    // string becomes an empty text.
    QTest::newRow("ids: bare only when plainly a number")
        << EventRecord(422, QStringLiteral("video_preview_class_enter"))
               .id(QStringLiteral("room"), QStringLiteral("50001"))
               .id(QStringLiteral("mid"), QStringLiteral("0591"))
               .id(QStringLiteral("a"), QStringLiteral("r-7"))
               .id(QStringLiteral("b"), QStringLiteral("-5"))
               .id(QStringLiteral("c"), QString())
               .body()
        << R"("event_id":422,"event_name":"video_preview_class_enter","attribute":{"room":50001,"mid":"0591","a":"r-7","b":"-5","c":""})";
    // A whole real loses its fraction, so 3.0 is written as 3. JSON has no NaN, so null stands in
    // for it.
    QTest::newRow("reals")
        << EventRecord(286, QStringLiteral("cpu_usage"))
               .number(QStringLiteral("total_usage"), 12.5)
               .number(QStringLiteral("app_usage"), 3.0)
               .number(QStringLiteral("bad"), std::numeric_limits<double>::quiet_NaN())
               .body()
        << R"("event_id":286,"event_name":"cpu_usage","attribute":{"total_usage":12.5,"app_usage":3,"bad":null})";
}

void TestEventLog::recordBodies()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(body, expected);
}

void TestEventLog::textValuesStayValidJson_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("quote") << QStringLiteral("say \"hi\"");
    QTest::newRow("backslash") << QStringLiteral("C:\\Users\\a\\");
    // Without escaping, this value would close its own string and add a second "user" member;
    // content would then read back as just x and the comparison would fail.
    QTest::newRow("injection attempt") << QStringLiteral("x\",\"user\":\"999");
    // A raw line feed would also break the rule of one record per line, which the count of lines
    // in the test would catch.
    QTest::newRow("line breaks and tab") << QStringLiteral("a\nb\r\tc");
    QTest::newRow("control characters") << QString::fromUtf8("\x01\x1f end");
    QTest::newRow("non-ASCII") << QStringLiteral("你好 ✓");
    QTest::newRow("url") << QStringLiteral("https://h/p?a=1&b=\"2\"#frag");
}

// Places the difficult value between two plain ones, so damage to either neighbour shows up too.
// The value must come back from the parser exactly as it went in.
void TestEventLog::textValuesStayValidJson()
{
    QFETCH(QString, value);

    EventRecord(352, QStringLiteral("message_send"))
        .text(QStringLiteral("room"), QStringLiteral("1"))
        .text(QStringLiteral("content"), value)
        .text(QStringLiteral("user"), QStringLiteral("42"))
        .write();

    const QStringList lines = linesOf(path());
    QCOMPARE(lines.size(), 2); // one record, then the line break
    QCOMPARE(lines.at(1), QString());
    const QJsonObject record = parsed(lines.at(0));
    QVERIFY2(!record.isEmpty(), qPrintable(lines.at(0)));
    // The four members are timestamp, event_id, event_name and attribute.
    QCOMPARE(record.keys().size(), 4);
    const QJsonObject attribute = record.value(QStringLiteral("attribute")).toObject();
    QCOMPARE(attribute.value(QStringLiteral("content")).toString(), value);
    QCOMPARE(attribute.value(QStringLiteral("user")).toString(), QStringLiteral("42"));
    QCOMPARE(attribute.keys().size(), 3);
    // QJsonObject sorts its keys, so the order of the calls can be checked only in the raw line.
    QVERIFY(lines.at(0).indexOf(QLatin1String("\"room\"")) < lines.at(0).indexOf(QLatin1String("\"content\"")));
}

void TestEventLog::personalDataMasked_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("logged");
    // A mobile number keeps its first three and last four digits, with four stars between. A mail
    // address loses all that stands before the @ and keeps its domain.
    QTest::newRow("received chat") << "content"
                                   << "call 13812345678 at 18:30 or mum.parent@example.com"
                                   << "call 138****5678 at 18:30 or ***@example.com";
    // Full-width digits are recognised too, and what remains of the number is written in ASCII
    // digits.
    QTest::newRow("full-width mobile") << "content" << QString::fromUtf8("电话１３９１２３４５６７８")
                                       << QString::fromUtf8("电话139****5678");
    // The quote must neither hide the start of the number nor lose its own escaping.
    QTest::newRow("quote before the number") << "content"
                                             << "say \"13812345678\""
                                             << "say \"138****5678\"";
    QTest::newRow("mobile field") << "mobile"
                                  << "15500000001"
                                  << "155****0001";
    // Only the token's value is replaced; the parameter after the & stays readable.
    QTest::newRow("token in an address") << "url"
                                         << "https://h/p?token=abc&n=1"
                                         << "https://h/p?token=***&n=1";
    // Letters directly around the digits do not prevent masking. In a grouped number the blank
    // disappears: 7 + 4 digits come out as 138****5678.
    QTest::newRow("mobile between letters and grouped 7-4") << "content"
                                                            << "tel13812345678x or 1381234 5678"
                                                            << "tel138****5678x or 138****5678";
    // The 86- prefix is kept and the eleven digits after it are masked; U+00A0 counts as a
    // separator like a normal blank.
    QTest::newRow("mobile after a dash and grouped by no-break spaces")
        << "content" << QStringLiteral("86-13800138009, 138\u00A01234\u00A05678") << "86-138****8009, 138****5678";
    // The counterpart to the rows above: short numbers, times and dates must pass unchanged.
    QTest::newRow("ids and times stay") << "content"
                                        << "room 5 at 18:30, 2024-05-01"
                                        << "room 5 at 18:30, 2024-05-01";
}

// The event log is uploaded: what a peer wrote in a chat must not reach it in clear, and the record stays JSON.
void TestEventLog::personalDataMasked()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, logged);

    EventRecord(354, QStringLiteral("message_reply_ok"))
        .text(QStringLiteral("room"), QStringLiteral("1"))
        .text(key, value)
        .id(QStringLiteral("user"), QStringLiteral("42"))
        .write();

    const QStringList lines = linesOf(path());
    QCOMPARE(lines.size(), 2);
    const QJsonObject record = parsed(lines.at(0));
    QVERIFY2(!record.isEmpty(), qPrintable(lines.at(0)));
    const QJsonObject attribute = record.value(QStringLiteral("attribute")).toObject();
    QCOMPARE(attribute.value(key).toString(), logged);
    // The id was written as a bare number. Had it been quoted, toInt() would return 0 for the
    // string.
    QCOMPARE(attribute.value(QStringLiteral("user")).toInt(), 42);
    // The 13 digits of the time stamp are not masked. They lie well below 2^53, so the comparison
    // as double is exact.
    QCOMPARE(record.value(QStringLiteral("timestamp")).toDouble(), double(kInstant));
}

// Passes ready-made JSON as attribute values: an object and an array go in as they are, while the
// unterminated one is escaped and quoted, so the record as a whole still parses. Keeping
// device_type before device_name matters here, as a round trip through QJsonObject would sort them
// the other way.
void TestEventLog::rawJsonMembers()
{
    const QString body = EventRecord(269, QStringLiteral("it_monitor"))
                             .text(QStringLiteral("room"), QStringLiteral("5"))
                             .number(QStringLiteral("type"), 4)
                             .json(QStringLiteral("remark"), R"({"device_type":1,"device_name":"Cam \"HD\""})")
                             .json(QStringLiteral("user"), QStringLiteral("[1,2]"))
                             .json(QStringLiteral("broken"), QStringLiteral("[1,\"x"))
                             .body();
    // Caller-made members keep their own order; a malformed one is written as a text.
    QCOMPARE(body,
        QStringLiteral(R"("event_id":269,"event_name":"it_monitor","attribute":{"room":"5","type":4,)"
                       R"("remark":{"device_type":1,"device_name":"Cam \"HD\""},"user":[1,2],)"
                       R"("broken":"[1,\"x"})"));
    // body() has no outer braces, so they are added to make a complete document.
    QVERIFY(!parsed(QLatin1Char('{') + body + QLatin1Char('}')).isEmpty());
}

void TestEventLog::linesCarryServerTime()
{
    EventRecord(203, QStringLiteral("app_slow")).write();
    // Applies to records written from now on: 1588302000123 - 1500 = 1588301998623. The first
    // record keeps its unshifted time.
    DottingLog::instance()->setTimeOffset(-1500);
    QCOMPARE(DottingLog::instance()->timeOffset(), -1500);
    EventRecord(231, QStringLiteral("user_join_room_start"))
        .text(QStringLiteral("room"), QStringLiteral("1234"))
        .write();
    // An empty body still gives a valid record, with the time stamp alone and no comma after it.
    DottingLog::instance()->write(QString());

    QCOMPARE(linesOf(path()),
        (QStringList {R"({"timestamp":1588302000123,"event_id":203,"event_name":"app_slow"})",
            R"({"timestamp":1588301998623,"event_id":231,"event_name":"user_join_room_start",)"
            R"("attribute":{"room":"1234"}})",
            R"({"timestamp":1588301998623})", QString()}));
}

void TestEventLog::offsetUntilNextOpen()
{
    DottingLog *log = DottingLog::instance();
    log->setTimeOffset(9000);
    log->close();
    // A successful open sets the offset back to 0, so the record below carries the plain clock
    // time and not one 9 s ahead.
    QVERIFY(log->open(path()));
    QCOMPARE(log->timeOffset(), 0);
    // A raw line break in a caller's body cannot split the record.
    log->write(QStringLiteral("\"event_id\":200,\n\"event_name\":\"app_quit\""));
    // The line feed after 200, has become a single blank.
    QCOMPARE(linesOf(path()),
        (QStringList {R"({"timestamp":1588302000123,"event_id":200, "event_name":"app_quit"})", QString()}));
}

void TestEventLog::nothingWrittenWhileClosed()
{
    DottingLog::instance()->close();
    EventRecord(208, QStringLiteral("user_logout")).write();
    QFile f(path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file exists because init opened the log; its size of 0 shows that the record was dropped
    // and not kept for later.
    QCOMPARE(f.size(), 0);
}

void TestEventLog::failedOpen()
{
    QTest::ignoreMessage(QtCriticalMsg, "Create DottingLog file error.");
    QVERIFY(!DottingLog::instance()->open(m_tmp.filePath(QStringLiteral("missing/folder/e.log"))));
    // No result is checked for this record: the call just has to return normally after the failed
    // open.
    EventRecord(208, QStringLiteral("user_logout")).write();
}

void TestEventLog::eventCategory_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("expected");
    QTest::newRow("student") << "student"
                             << "win/student/2.3.1.0/event";
    QTest::newRow("teacher") << "teacher"
                             << "win/teacher/2.3.1.0/event";
}

void TestEventLog::eventCategory()
{
    QFETCH(QString, role);
    QFETCH(QString, expected);
    // One file per row: QSettings caches a file whose size and time look unchanged.
    const QString builtin = m_tmp.filePath(QStringLiteral("builtin-%1.ini").arg(role));
    QFile f(builtin);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("[EnvConfig]\nrole = %1\n[App]\nversion = 2.3.1.0\n").arg(role).toUtf8());
    // Closing flushes the text to disk, which must happen before the settings are read from this
    // path.
    f.close();
    setBuiltinSettingsFileForTesting(builtin);
    QCOMPARE(LogEventMgr::instance()->eventCategory(), expected);
}

PELTO_QTEST_GUILESS_MAIN(TestEventLog)
#include "tst_eventlog.moc"
