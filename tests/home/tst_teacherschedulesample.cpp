// The teacher schedule window against the local API server and its sample data, as olsen sees it
// in a develop run: the dated days, every row look, the empty day, the selected class and its cards.
#include "core/Singleton.h"
#include "core/Translatelanguage.h"
#include "home/ClassListItem.h"
#include "home/StudentsInfoItem.h"
#include "home/TeacherCourseMainWidget.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/TeacherApis.h"
#include "session/TeacherCurrentUser.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "widgets/LoadingWidget.h"
#include "widgets/MessageBoxGate.h"

#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using pelto::test::TestDevConfig;

// Runs one end-to-end pass through the teacher's schedule against a server process that the test
// starts itself. initTestCase writes a certificate and key into the temporary directory, launches
// the server with them and turns its first output line into m_baseUrl. olsensSchedule points the
// configuration at that address, logs in, builds the window and reads its widgets by object name,
// first for the class selected at start and then for one it selects itself. Content that arrives
// over the network is polled with a timeout. cleanupTestCase takes down the HTTP client before it
// kills the server.
class TestTeacherScheduleSample : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void olsensSchedule();

private:
    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and the certificate files outlive the process
    // that was given them.
    QProcess m_server;
    QString m_baseUrl;
};

void TestTeacherScheduleSample::initTestCase()
{
    QVERIFY(m_dir.isValid());
    pelto::test::trustTestCa();
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    // Answers every gated message box with Ok at once, so none waits for a user.
    MessageBoxGate::setHandler([](const MessageBoxGate::Request &) { return QMessageBox::Ok; });
    QFile cert(m_dir.filePath(QStringLiteral("cert.pem")));
    QVERIFY(cert.open(QIODevice::WriteOnly));
    cert.write(pelto::test::serverCertificate().toPem());
    // Closing flushes the file, so the server finds the whole certificate when it starts; the key
    // below needs the same.
    cert.close();
    QFile key(m_dir.filePath(QStringLiteral("key.pem")));
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write(pelto::test::serverKey().toPem());
    key.close();
    m_server.setProgram(QStringLiteral(PELTO_APISERVER_PATH));
    // Port 0 lets the system pick a free port, which is why the real one has to be read back from
    // the output.
    m_server.setArguments(
        {"--port", "0", "--mqtt", "tcp://127.0.0.1:18830", "--cert", cert.fileName(), "--key", key.fileName()});
    // Keeps error output out of readLine(), which must get the listening line.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start();
    QVERIFY2(m_server.waitForStarted(5000), qPrintable(m_server.errorString()));
    // A server that exits early also ends this wait, so the check below fails at once instead of
    // after ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine() || m_server.state() != QProcess::Running, 10000);
    const QString line = QString::fromUtf8(m_server.readLine()).trimmed();
    QVERIFY2(line.startsWith(QLatin1String("listening 127.0.0.1:")), qPrintable(line));
    m_baseUrl = QStringLiteral("https://127.0.0.1:%1").arg(line.section(QLatin1Char(':'), 1).toInt());
}

void TestTeacherScheduleSample::cleanupTestCase()
{
    Singleton<HttpMgr>::destroy();
    TestDevConfig::reset();
    m_server.kill();
    m_server.waitForFinished(5000);
}

void TestTeacherScheduleSample::olsensSchedule()
{
    TestDevConfig::pointAt(m_baseUrl, QStringLiteral("teacher"));
    HttpMgr::instance()->init();
    QObject owner;
    EntityNetworkReplyHolder *login
        = TeacherApis::instance()->login(&owner, QStringLiteral("olsen"), QStringLiteral("pelto-olsen-1"));
    QSignalSpy loggedIn(login, &EntityNetworkReplyHolder::signal_onSuccess);
    QVERIFY(loggedIn.wait(5000));
    TeacherUserInfo teacher;
    teacher.id = QStringLiteral("30001");
    teacher.nickname = QStringLiteral("Ms Olsen");
    TeacherCurrentUser::instance()->setUserInfo(teacher);

    BaseCourseMainWidget::Hooks hooks;
    // Callbacks handed to this hook are dropped, so nothing the window defers through it runs
    // during the test.
    hooks.singleShot = [](int, QObject *, std::function<void()>) {};
    TeacherCourseMainWidget w(std::move(hooks));
    QCOMPARE(w.windowTitle(), QStringLiteral("Schedule"));
    // The class that starts soon is selected with its details.
    QTRY_VERIFY_WITH_TIMEOUT(
        w.currentCourse().id == QLatin1String("50001") && w.classLoading()->state() == LoadingWidget::HiddenToo, 10000);

    auto *list = w.findChild<QListWidget *>(QStringLiteral("teacherClassList"));
    int headers = 0;
    int dashes = 0;
    QSet<QString> letters;
    QSet<QString> looks;
    QSet<QString> ids;
    for (int i = 0; i < list->count(); ++i) {
        QWidget *widget = list->itemWidget(list->item(i));
        auto *row = qobject_cast<ClassListItem *>(widget);
        // A row that is not a ClassListItem counts as a date header. The pattern checks only the
        // digits and slashes, not that the date exists.
        if (!row) {
            ++headers;
            QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}$"))
                        .match(widget->findChild<QLabel *>(QStringLiteral("labelTime"))->text())
                        .hasMatch());
            continue;
        }
        // Rows without a class id are only counted; skipping them keeps their labels and styles
        // out of the sets below.
        if (row->classId().isEmpty()) {
            ++dashes;
            continue;
        }
        ids << row->classId();
        letters << row->findChild<QLabel *>(QStringLiteral("labelClassState"))->text();
        // The current row is left out, so both colours checked below must come from unselected
        // rows.
        if (list->item(i) != list->currentItem())
            looks << row->styleSheet();
    }
    QCOMPARE(headers, 4);
    QVERIFY(dashes >= 1);
    QVERIFY2(ids.contains(QStringLiteral("50014")) && ids.contains(QStringLiteral("50015")),
        qPrintable(QStringList(ids.values()).join(',')));
    for (const char *letter : {"R", "F", "E", "P", "T"})
        QVERIFY2(letters.contains(QLatin1String(letter)), letter);
    QVERIFY(looks.contains(QStringLiteral("color:#525252;")));
    QVERIFY(looks.contains(QStringLiteral("color:#ABAAA9;")));

    auto *cards = w.findChild<QWidget *>(QStringLiteral("studentsWidget"));
    QCOMPARE(cards->findChildren<StudentsInfoItem *>().size(), 1);
    QVERIFY(w.findChild<QLabel *>(QStringLiteral("labelCST"))->text().contains(QLatin1String("BeiJing Time")));
    // The sample's avatar picture replaces the gender one.
    auto *head = cards->findChild<QLabel *>(QStringLiteral("labelStudentHead"));
    QTRY_VERIFY_WITH_TIMEOUT(head->styleSheet().contains(QLatin1String("QLabel")), 10000);

    // The class with five students gives three card rows.
    list->setCurrentItem([&] {
        for (int i = 0; i < list->count(); ++i) {
            auto *row = qobject_cast<ClassListItem *>(list->itemWidget(list->item(i)));
            if (row && row->classId() == QLatin1String("50012"))
                return list->item(i);
        }
        // With no such class the selection is cleared, and the wait below then fails.
        return static_cast<QListWidgetItem *>(nullptr);
    }());
    // Both conditions matter: the id alone could match while the details are still loading, and
    // the cards would be counted too early.
    QTRY_VERIFY_WITH_TIMEOUT(
        w.currentCourse().id == QLatin1String("50012") && w.classLoading()->state() == LoadingWidget::HiddenToo, 10000);
    QCOMPARE(cards->findChildren<StudentsInfoItem *>().size(), 5);
    // The layout counts only its direct items, the rows, while findChildren also finds cards
    // nested in them: five cards fill three rows, as in 2 + 2 + 1.
    QCOMPARE(cards->layout()->count(), 3);
}

PELTO_QTEST_MAIN(TestTeacherScheduleSample)
#include "tst_teacherschedulesample.moc"
