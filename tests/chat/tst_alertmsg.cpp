/*
 * Drives the alert message panel against a local TLS server and checks its rows, titles, detail
 * pane and requests. init() starts a fresh server, points the configuration at it and only then
 * builds the panel; cleanup() takes them down in reverse. Tests that go over the network call
 * serve() first, then reloadList() or requestPage(), and wait for the row count; others hand
 * records straight to appendPage(). The list ends in one extra row while more problems remain, so
 * a count of 11 means ten problems and that row.
 */
#include "chat/WidgetAlertMsg.h"
#include "chat/WidgetAlertMsgDetail.h"
#include "chat/WidgetAlertMsgItem.h"
#include "chat/WidgetMessageItemHelpdesk.h"
#include "net/EntityNetworkReplyHolder.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>

using namespace pelto::test;

namespace {

// Upper bound in milliseconds for the waits on the server's answers; a wait ends as soon as its
// condition holds.
const int kWait = 5000;

// Number n runs through the fields, so a row can be traced to its problem: n = 1 gives id 50001,
// finish time 1700086400 and "problem 1". Only a null finishTime is replaced by the computed one;
// an empty but non-null string goes out as it is.
QJsonObject problem(int n, const QString &finishTime = QString())
{
    return QJsonObject {{QStringLiteral("id"), QString::number(50000 + n)},
        {QStringLiteral("tid"), QStringLiteral("30001")},
        {QStringLiteral("finish_time"), finishTime.isNull() ? QString::number(1700000000 + n * 86400) : finishTime},
        {QStringLiteral("content"), QStringLiteral("<b>answer %1</b>").arg(n)},
        {QStringLiteral("nickname"), QStringLiteral("Mia")}, {QStringLiteral("std_id"), QStringLiteral("20001")},
        {QStringLiteral("participation"), QStringLiteral("2")},
        {QStringLiteral("describe"), QStringLiteral("problem %1").arg(n)}};
}

} // namespace

class TestAlertMsg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pagesToTheEnd();
    void onePageHasNoMoreRow();
    void titleAndDate_data();
    void titleAndDate();
    void unreadableAnswerDropsTheMoreRow();
    void newRequestAbortsTheOneInFlight();
    void detailDocksAndFollowsTheSelection();
    void reloadStartsAgain();
    void statusCard_data();
    void statusCard();

private:
    // Serves the problems page by page as the service does.
    void serve(const QJsonArray &problems);
    QListWidget *list() { return m_panel->findChild<QListWidget *>(QStringLiteral("listWidget")); }
    // Null when the row's widget is of another type; the index must be that of a problem row.
    WidgetAlertMsgItem *row(int index)
    {
        return qobject_cast<WidgetAlertMsgItem *>(list()->itemWidget(list()->item(index)));
    }
    // The extra row is told by the mark in its item data, not by its text, and is looked for only
    // in last place. An empty list has none.
    bool hasMoreRow()
    {
        const int count = list()->count();
        return count > 0 && list()->item(count - 1)->data(Qt::UserRole).toInt() == WidgetAlertMsg::kMoreRow;
    }

    // Declared before the panel, so the server also outlives it when the members are destroyed
    // without cleanup().
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<WidgetAlertMsg> m_panel;
};

void TestAlertMsg::initTestCase()
{
    // Has to come before the first connection, or the server's test certificate would not be
    // accepted.
    trustTestCa();
}

void TestAlertMsg::init()
{
    // A new server for each test starts with no recorded requests, which the page check in
    // pagesToTheEnd() relies on.
    m_server = std::make_unique<LocalHttpServer>(serverCertificate(), serverKey());
    QVERIFY(m_server->isListening());
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("teacher"));
    m_panel = std::make_unique<WidgetAlertMsg>();
    // The detail pane's expected position is worked out from this size.
    m_panel->resize(800, 600);
}

void TestAlertMsg::cleanup()
{
    // The panel goes first, so no request of its own is left running against a server that is
    // gone.
    m_panel.reset();
    m_server.reset();
    TestDevConfig::reset();
}

void TestAlertMsg::serve(const QJsonArray &problems)
{
    // The handler runs long after serve() has returned, so it holds its own copy of the problems.
    m_server->route(QStringLiteral("/PTV1/PcTeacher/helpDeskList"), [problems](const HttpRecordedRequest &request) {
        const int page = request.queryValue(QStringLiteral("page")).toInt();
        const int size = request.queryValue(QStringLiteral("page_size")).toInt();
        QJsonArray rows;
        // Pages count from 1: page 3 of size 10 over 25 problems gives indexes 20 to 24. A missing
        // or unreadable page number reads as 0, which makes the start negative and the answer
        // empty.
        for (int i = (page - 1) * size; i >= 0 && i < problems.size() && i < page * size; ++i)
            rows.append(problems.at(i));
        // The total is that of all problems, not of this page; the panel needs it to know whether
        // more remain.
        const QJsonObject data {{QStringLiteral("total"), problems.size()}, {QStringLiteral("data"), rows}};
        const QJsonObject answer {{QStringLiteral("errorCode"), 200}, {QStringLiteral("errorMsg"), QString()},
            {QStringLiteral("data"), data}};
        return HttpCannedAnswer::json(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    });
}

// 25 problems at ten a page give 10 + 1 rows, then 20 + 1, then 25 with no extra row. Numbering
// runs on across the pages.
void TestAlertMsg::pagesToTheEnd()
{
    QJsonArray problems;
    for (int n = 1; n <= 25; ++n)
        problems.append(problem(n));
    serve(problems);

    m_panel->reloadList();
    QTRY_COMPARE_WITH_TIMEOUT(list()->count(), 11, kWait);
    QVERIFY(hasMoreRow());
    QCOMPARE(list()->item(10)->text(), QStringLiteral("Click to get more..."));
    QVERIFY(row(0)->title().startsWith(QLatin1String("1. Lesson 50001 ")));
    QVERIFY(row(9)->title().startsWith(QLatin1String("10. Lesson 50010 ")));

    const QStringList expectedPages {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    m_panel->slot_itemClicked(list()->item(10));
    QTRY_COMPARE_WITH_TIMEOUT(list()->count(), 21, kWait);
    QVERIFY(hasMoreRow());
    QVERIFY(row(10)->title().startsWith(QLatin1String("11. Lesson 50011 ")));
    QVERIFY(row(19)->title().startsWith(QLatin1String("20. Lesson 50020 ")));

    m_panel->slot_itemClicked(list()->item(20));
    QTRY_COMPARE_WITH_TIMEOUT(list()->count(), 25, kWait);
    QVERIFY(!hasMoreRow());
    QVERIFY(row(24)->title().startsWith(QLatin1String("25. Lesson 50025 ")));
    QCOMPARE(m_panel->total(), 25);

    // Each page must have been asked for once and in order; a repeated request would show here
    // even if the rows looked right.
    QStringList pages;
    for (const HttpRecordedRequest &request : m_server->requests(QStringLiteral("/PTV1/PcTeacher/helpDeskList"))) {
        pages << request.queryValue(QStringLiteral("page"));
        QCOMPARE(request.queryValue(QStringLiteral("page_size")), QStringLiteral("10"));
    }
    QCOMPARE(pages, expectedPages);
}

// The boundary case: a full page that is also the last one. A panel that judged by the page being
// full would offer more here.
void TestAlertMsg::onePageHasNoMoreRow()
{
    QJsonArray problems;
    for (int n = 1; n <= 10; ++n)
        problems.append(problem(n));
    serve(problems);
    m_panel->reloadList();
    QTRY_COMPARE_WITH_TIMEOUT(list()->count(), 10, kWait);
    QVERIFY(!hasMoreRow());
}

void TestAlertMsg::titleAndDate_data()
{
    QTest::addColumn<QString>("finishTime");
    QTest::addColumn<QString>("date");
    // The expected date is formatted in local time on the machine running the test, so the row
    // holds in any time zone.
    const qint64 secs = 1700000000;
    QTest::newRow("a day") << QString::number(secs)
                           << QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("MM/dd/yyyy"));
    QTest::newRow("zero shows no date") << "0" << QString();
    QTest::newRow("empty shows no date") << "" << QString();
    QTest::newRow("not a number") << "soon" << QString();
}

void TestAlertMsg::titleAndDate()
{
    QFETCH(QString, finishTime);
    QFETCH(QString, date);
    HelpdeskMsg record;
    record.id = QStringLiteral("50008");
    // Markup and a place marker are put in the data on purpose: both must reach the title
    // unchanged, while a later arg() call on the same string would replace the marker.
    record.nickname = QStringLiteral("Leo <i>");
    record.std_id = QStringLiteral("20002");
    record.participation = QStringLiteral("%1");
    record.finish_time = finishTime;
    m_panel->appendPage(1, {record});
    QCOMPARE(row(0)->title(), QStringLiteral("1. Lesson 50008 - Leo <i> 20002 - %1"));
    QCOMPARE(row(0)->date(), date);
}

void TestAlertMsg::unreadableAnswerDropsTheMoreRow()
{
    // Ten blank records out of a total of 25 leave 15 to fetch, so the extra row is there to be
    // dropped.
    QVector<HelpdeskMsg> page(10);
    m_panel->appendPage(25, page);
    QVERIFY(hasMoreRow());
    // HTML in place of JSON is handed to the success slot directly. The ten rows already loaded
    // stay.
    m_panel->slot_onSuccess_getHelpdeskMsgList(QStringLiteral("<html>busy</html>"));
    QCOMPARE(list()->count(), 10);
    QVERIFY(!hasMoreRow());
}

void TestAlertMsg::newRequestAbortsTheOneInFlight()
{
    QJsonArray problems;
    for (int n = 1; n <= 25; ++n)
        problems.append(problem(n));
    serve(problems);
    m_panel->requestPage(1, 10);
    // Taken before the second request is made, while the first one's holder is the only one to
    // find.
    auto *first = m_panel->findChild<EntityNetworkReplyHolder *>();
    QVERIFY(first);
    QSignalSpy firstSucceeded(first, &EntityNetworkReplyHolder::signal_onSuccess);
    m_panel->requestPage(2, 10);
    // Page 1 would also give 11 rows, so the count alone does not tell which answer arrived; the
    // spy and the first title do.
    QTRY_COMPARE_WITH_TIMEOUT(list()->count(), 11, kWait);
    QCOMPARE(firstSucceeded.count(), 0);
    // Numbered from the list's own rows, with the second page's problems.
    QVERIFY(row(0)->title().startsWith(QLatin1String("1. Lesson 50011 ")));
}

void TestAlertMsg::detailDocksAndFollowsTheSelection()
{
    QJsonArray problems;
    for (int n = 1; n <= 3; ++n)
        problems.append(problem(n));
    serve(problems);
    // The panel must be shown, since a child of a hidden window never counts as visible and a
    // hidden widget gets its resize event late.
    m_panel->show();
    m_panel->reloadList();
    QTRY_COMPARE_WITH_TIMEOUT(list()->count(), 3, kWait);

    // Two clicks in a row: the second must take the selection away from the first row and refill
    // the same pane.
    m_panel->slot_itemClicked(list()->item(0));
    m_panel->slot_itemClicked(list()->item(1));
    QVERIFY(!row(0)->isSelected());
    QVERIFY(row(1)->isSelected());
    WidgetAlertMsgDetail *detail = m_panel->detail();
    QVERIFY(detail && detail->isVisible());
    QCOMPARE(detail->problemText(), row(1)->title() + QStringLiteral(" \n problem 2"));
    // The service's answer is shown as text, markup and all.
    QCOMPARE(detail->responseText(), QStringLiteral("<b>answer 2</b>"));
    // Docked at the right edge over the full height, at the pane's own width.
    QCOMPARE(detail->geometry(), QRect(800 - detail->width(), 0, detail->width(), 600));

    m_panel->resize(1000, 700);
    QCOMPARE(detail->geometry(), QRect(1000 - detail->width(), 0, detail->width(), 700));
}

void TestAlertMsg::reloadStartsAgain()
{
    QJsonArray problems;
    for (int n = 1; n <= 12; ++n)
        problems.append(problem(n));
    serve(problems);
    m_panel->show();
    m_panel->reloadList();
    QTRY_COMPARE_WITH_TIMEOUT(list()->count(), 11, kWait);
    // Index 10 is the extra row now; after the page arrives it is problem 11, and index 11 is
    // problem 12.
    m_panel->slot_itemClicked(list()->item(10));
    QTRY_COMPARE_WITH_TIMEOUT(list()->count(), 12, kWait);
    m_panel->slot_itemClicked(list()->item(11));
    QVERIFY(m_panel->detail()->isVisible());

    m_panel->reloadList();
    // Checked before events run again: the pane and the old rows must go at once, not when the
    // answer comes.
    QVERIFY(m_panel->detail()->isHidden());
    QCOMPARE(list()->count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(list()->count(), 11, kWait);
    QVERIFY(row(0)->title().startsWith(QLatin1String("1. Lesson 50001 ")));
}

void TestAlertMsg::statusCard_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("color");
    QTest::newRow("solved") << 2 << "(The problem has been solved)"
                            << "#1CB7C6";
    QTest::newRow("being dealt with") << 3 << "(The problem is being dealt with)"
                                      << "#E9545D";
    QTest::newRow("reported") << 1 << ""
                              << "";
}

void TestAlertMsg::statusCard()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(QString, color);
    WidgetMessageItemHelpdesk card;
    // The second text carries markup, which the last check expects to be shown as written.
    card.setData(QStringLiteral("Lesson 50001 Mia-20001"), QStringLiteral("<b>audio</b>"), status);
    auto *label = card.findChild<QLabel *>(QStringLiteral("labelStatus"));
    QCOMPARE(label->text(), text);
    // An empty colour is contained in any string, so this proves nothing for the "reported" row;
    // the next check covers it by asking that no colour be set at all.
    QCOMPARE(label->styleSheet().contains(color, Qt::CaseInsensitive), true);
    QCOMPARE(label->styleSheet().contains(QLatin1String("color")), !color.isEmpty());
    QCOMPARE(card.findChild<QLabel *>(QStringLiteral("labelType"))->textFormat(), Qt::PlainText);
}

PELTO_QTEST_MAIN(TestAlertMsg)
#include "tst_alertmsg.moc"
