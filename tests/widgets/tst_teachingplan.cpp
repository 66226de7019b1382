// The lesson plan popup: what its link opens, how the label shows the address, and that each way of
// closing reports once and deletes the popup.
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/TeacherTeachingPlanWidget.h"
#include "widgets/WebPageOpener.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

// The page opener and the message box gate are replaced for the whole run by handlers that record
// into m_opened and m_boxes. Both lists are emptied before each data row, so a test compares them
// whole and sees only what its own widget caused.
class TestTeachingPlan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void linkOpensStoredAddress_data();
    void linkOpensStoredAddress();
    void labelEscapesAddress();
    void closePaths_data();
    void closePaths();

private:
    QList<QUrl> m_opened;
    QStringList m_boxes;
    // A member, so that the directory lasts as long as the test object and is removed with it.
    QTemporaryDir m_settings;
};

void TestTeachingPlan::initTestCase()
{
    // The plan belongs to the teacher's class window: the teacher's settings, the teacher's language.
    pelto::test::useRoleSettings(m_settings.path(), false);
    // This handler accepts whatever reaches it. A row that ends in the failure box therefore shows
    // that the widget turned the address down before handing it over.
    WebPageOpener::setHandler([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
    // Answering Ok at once lets the widget go on to close itself without waiting for a person.
    MessageBoxGate::setHandler([this](const MessageBoxGate::Request &request) {
        m_boxes.append(request.text);
        return QMessageBox::Ok;
    });
}

// QtTest calls this before each data row, not once per test function, which is what makes a size
// of 1 mean one page opened by this row.
void TestTeachingPlan::init()
{
    m_opened.clear();
    m_boxes.clear();
}

void TestTeachingPlan::cleanupTestCase()
{
    // Both handlers capture this object, so they are dropped before it is destroyed.
    WebPageOpener::setHandler({});
    MessageBoxGate::setHandler({});
}

void TestTeachingPlan::linkOpensStoredAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("opened"); // empty: nothing opened, the failure box instead
    QTest::newRow("plain https") << "https://plan.example.test/50001"
                                 << "https://plan.example.test/50001";
    // The expected value passes through the same tolerant parse and toString() as the recorded
    // address, so the row does not depend on how Qt writes the space.
    QTest::newRow("ampersand and spaces, parsed tolerantly")
        << "https://plan.example.test/plan?a=1&b=two words"
        << QUrl(QStringLiteral("https://plan.example.test/plan?a=1&b=two words"), QUrl::TolerantMode).toString();
    QTest::newRow("http") << "http://plan.example.test/p"
                          << "http://plan.example.test/p";
    QTest::newRow("empty") << ""
                           << "";
    // A valid URL is not enough: this row and the script row have schemes other than http and
    // https and must end in the box.
    QTest::newRow("local file") << "file:///etc/passwd"
                                << "";
    QTest::newRow("script") << "javascript:alert(1)"
                            << "";
}

void TestTeachingPlan::linkOpensStoredAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, opened);
    QWidget classWindow;
    // The QPointer owns nothing and turns null when the widget is deleted. If a check returns
    // early, classWindow still deletes the widget as its child.
    QPointer<TeacherTeachingPlanWidget> plan = new TeacherTeachingPlanWidget(&classWindow);
    plan->setAttribute(Qt::WA_DeleteOnClose);
    plan->setPlanUrl(address);
    plan->show();
    auto *label = plan->findChild<QLabel *>(QStringLiteral("labelAccess"));
    QVERIFY(label);
    // Whatever link text the label hands over, the stored address is what is opened.
    emit label->linkActivated(QStringLiteral("https://elsewhere.example.test/"));
    if (opened.isEmpty()) {
        QVERIFY(m_opened.isEmpty());
        // The box names the page and the address that did not open.
        QCOMPARE(m_boxes,
            QStringList {QStringLiteral("Failed to open web page, please open it manually.\nLesson plan: ")
                + (address.isEmpty() ? QStringLiteral("(no address)") : address)});
    } else {
        // One activation opens one page, and the success path shows no box.
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().toString(), opened);
        QVERIFY(m_boxes.isEmpty());
    }
    // Deletion on close is deferred to the event loop, so the check has to spin it; a plain
    // QVERIFY here would run too early.
    QTRY_VERIFY(plan.isNull()); // closed after the link either way
}

void TestTeachingPlan::labelEscapesAddress()
{
    TeacherTeachingPlanWidget plan;
    // Until an address is set the label is plain text with no anchor to activate.
    QCOMPARE(plan.findChild<QLabel *>(QStringLiteral("labelAccess"))->text(), QStringLiteral("Access Lesson Plan"));
    // The quote and angle bracket would end the href and start an img tag if they went into the
    // label's rich text unescaped.
    plan.setPlanUrl(QStringLiteral("https://x.example.test/?a=1&b=\"><img src=y>"));
    const QString text = plan.findChild<QLabel *>(QStringLiteral("labelAccess"))->text();
    QCOMPARE(text,
        QStringLiteral(
            "<a href=\"https://x.example.test/?a=1&amp;b=&quot;&gt;&lt;img src=y&gt;\">Access Lesson Plan</a>"));
    // Escaping belongs to the label only. The stored address stays as given, because that is what
    // the link opens.
    QCOMPARE(plan.planUrl(), QStringLiteral("https://x.example.test/?a=1&b=\"><img src=y>"));
}

void TestTeachingPlan::closePaths_data()
{
    QTest::addColumn<bool>("byLink");
    QTest::newRow("close button") << false;
    QTest::newRow("after the link") << true;
}

void TestTeachingPlan::closePaths()
{
    QFETCH(bool, byLink);
    QWidget classWindow;
    QPointer<TeacherTeachingPlanWidget> plan = new TeacherTeachingPlanWidget(&classWindow);
    plan->setAttribute(Qt::WA_DeleteOnClose);
    plan->setPlanUrl(QStringLiteral("https://plan.example.test/1"));
    // Having a parent does not settle this, since a child with a window flag is still a window of
    // its own; hence both checks.
    QVERIFY(plan->parentWidget() == &classWindow && !plan->isWindow()); // a panel inside the class window
    plan->show();
    // The spy is attached before either way of closing, and its count is read before the event
    // loop can delete the sender.
    QSignalSpy closed(plan.data(), &BaseMainWidget::signal_close);
    if (byLink)
        emit plan->findChild<QLabel *>(QStringLiteral("labelAccess"))->linkActivated(QString());
    else
        QTest::mouseClick(plan->findChild<QPushButton *>(QStringLiteral("closePushButton")), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QTRY_VERIFY(plan.isNull());
}

PELTO_QTEST_MAIN(TestTeachingPlan)
#include "tst_teachingplan.moc"
