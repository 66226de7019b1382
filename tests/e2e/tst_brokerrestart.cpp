// A broker's hiccup never ends a class: the broker of a running class (the teacher's and Mia's programs) restarts
// before its bindings file is readable, so it refuses every connect as an unknown user; a few refusals later the
// bindings are back and the broker reloads them. Neither program takes a refusal for another device: both keep
// trying, backing off, and come back into the class by themselves (presence again on both sides, chat lines going
// both ways), with their class windows open all along. While they are out, each window says the network is lost.
// The same class when the API server restarts: its sessions come back with it, so the next login of another member
// takes nobody out of the broker; and when its session table is lost after all, neither program says that another
// device signed in (none did): each closes its class as a session the server ended.
#include "tests/e2e/ClassMembers.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

using namespace e2e;

// Several reconnects with their back-off: a program that still tried would be in again within it.
constexpr int kComeBackMs = 90000;

} // namespace

class TestBrokerRestart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    // First: the API server started by initTestCase() signals this broker process, which the next test replaces.
    void apiServerRestart_data();
    void apiServerRestart();
    void classComesBackAfterTheBrokerRestarts();

private:
    // The broker's refusals of the user's connects since the log's mark.
    int refusalsOf(const QString &userName, int mark)
    {
        return m_servers.brokerLog().mid(mark).count(
            QStringLiteral("pelto: refused login of unknown user ") + userName);
    }

    ClassServers m_servers;
    std::unique_ptr<Member> m_teacher;
    std::unique_ptr<Member> m_mia;
};

void TestBrokerRestart::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    pelto::test::trustTestCa();
    const QString failed = m_servers.start();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestBrokerRestart::cleanupTestCase()
{
    m_servers.stop();
}

void TestBrokerRestart::cleanup()
{
    showLogsOfFailedStep({m_teacher.get(), m_mia.get()});
    if (QTest::currentTestFailed())
        qWarning().noquote() << m_servers.brokerLog().right(6000);
    m_mia.reset();
    m_teacher.reset();
}

void TestBrokerRestart::classComesBackAfterTheBrokerRestarts()
{
    m_teacher = m_servers.startMember(QStringLiteral("teacher"), QStringLiteral("offscreen"));
    m_mia = m_servers.startMember(QStringLiteral("student"), QStringLiteral("offscreen"));
    QVERIFY(m_teacher && m_mia);
    Member *teacher = m_teacher.get();
    Member *mia = m_mia.get();
    QVERIFY(inClassWith(
        teacher->awaitState(QStringLiteral("mia-in"), [](const QJsonObject &s) { return inClassWith(s, kMiaUid); }),
        kMiaUid));
    QVERIFY(inClassWith(
        mia->awaitState(QStringLiteral("teacher-in"), [](const QJsonObject &s) { return inClassWith(s, kTeacherUid); }),
        kTeacherUid));
    const int teacherSawMia = joinsOf(teacher->state(QStringLiteral("before-restart")), kMiaUid);
    const int miaSawTeacher = joinsOf(mia->state(QStringLiteral("before-restart")), kTeacherUid);
    const auto bannerShown = [](const QJsonObject &s) {
        return s.value(QStringLiteral("join")).toObject().value(QStringLiteral("networkBanner")).toBool();
    };
    QVERIFY(!bannerShown(teacher->state(QStringLiteral("before-restart-banner"))));
    QVERIFY(!bannerShown(mia->state(QStringLiteral("before-restart-banner"))));

    // The broker restarts before its bindings file is there: it knows no user and refuses every connect.
    pelto::test::MosquittoBroker *broker = m_servers.broker();
    const QString bindings = m_servers.bindingsPath();
    const QString away = bindings + QStringLiteral(".away");
    broker->stop();
    QVERIFY(QFile::rename(bindings, away));
    const int mark = m_servers.brokerLog().size();
    QVERIFY2(broker->start(), qPrintable(broker->errorString()));

    // Both programs are refused, and keep trying: a refusal is no proof that another device took the class.
    const QString teacherUser = QStringLiteral("username_teacher_") + kTeacherUid;
    const QString miaUser = QStringLiteral("username_student_") + kMiaUid;
    QTRY_VERIFY_WITH_TIMEOUT(refusalsOf(teacherUser, mark) >= 2 && refusalsOf(miaUser, mark) >= 2, kComeBackMs);
    for (Member *member : {teacher, mia}) {
        QVERIFY(member->state(QStringLiteral("refused")).value(QStringLiteral("classWindowOpen")).toBool());
        QVERIFY2(bannerShown(member->state(QStringLiteral("refused-banner"))), "no sign of the lost class link");
        QVERIFY(!member->logged(QStringLiteral("slot_onKicked")));
        QVERIFY(member->logged(QStringLiteral("newMqtt: the broker refused the connect of")));
    }

    // The bindings are back and the broker reads them: both programs come back into the class by themselves.
    QVERIFY(QFile::remove(bindings));
    QVERIFY(QFile::rename(away, bindings));
    QVERIFY(broker->reload());
    QDeadlineTimer comeBack(kComeBackMs);
    QJsonObject teacherState;
    QJsonObject miaState;
    do {
        teacherState = teacher->state(QStringLiteral("back"));
        miaState = mia->state(QStringLiteral("back"));
        if (joinsOf(teacherState, kMiaUid) > teacherSawMia && joinsOf(miaState, kTeacherUid) > miaSawTeacher)
            break;
        QTest::qWait(200);
    } while (!comeBack.hasExpired());
    QVERIFY2(joinsOf(teacherState, kMiaUid) > teacherSawMia, "the teacher never saw Mia come back");
    QVERIFY2(joinsOf(miaState, kTeacherUid) > miaSawTeacher, "Mia never saw the teacher come back");
    QVERIFY(inClassWith(teacherState, kMiaUid));
    QVERIFY(inClassWith(miaState, kTeacherUid));
    for (Member *member : {teacher, mia}) {
        QVERIFY2(!bannerShown(member->awaitState(
                     QStringLiteral("banner-gone"), [&](const QJsonObject &s) { return !bannerShown(s); })),
            "the lost-connection banner stayed after the class came back");
    }

    // The class goes on: lines sent now arrive on the other side, both ways.
    const QJsonObject fromMia = mia->ask(QStringLiteral("chat 0")).value(QStringLiteral("detail")).toObject();
    QVERIFY(!fromMia.value(QStringLiteral("texts")).toArray().isEmpty());
    QVERIFY(chatShows(teacher->awaitState(
                          QStringLiteral("chat-from-mia"), [&](const QJsonObject &s) { return chatShows(s, fromMia); }),
        fromMia));
    const QJsonObject fromTeacher = teacher->ask(QStringLiteral("chat 0")).value(QStringLiteral("detail")).toObject();
    QVERIFY(!fromTeacher.value(QStringLiteral("texts")).toArray().isEmpty());
    QVERIFY(chatShows(mia->awaitState(QStringLiteral("chat-from-teacher"),
                          [&](const QJsonObject &s) { return chatShows(s, fromTeacher); }),
        fromTeacher));
    for (Member *member : {teacher, mia}) {
        QVERIFY(member->state(QStringLiteral("end")).value(QStringLiteral("classWindowOpen")).toBool());
        QVERIFY(!member->logged(QStringLiteral("slot_onKicked")));
        QVERIFY(member->logged(QStringLiteral("newMqtt: a broker let the session in after")));
    }

    QVERIFY(mia->stop());
    QVERIFY(teacher->stop());
}

void TestBrokerRestart::apiServerRestart_data()
{
    QTest::addColumn<bool>("sessionsLost");
    QTest::newRow("its sessions kept") << false;
    QTest::newRow("its session table lost") << true;
}

void TestBrokerRestart::apiServerRestart()
{
    QFETCH(bool, sessionsLost);
    m_teacher = m_servers.startMember(QStringLiteral("teacher"), QStringLiteral("offscreen"));
    m_mia = m_servers.startMember(QStringLiteral("student"), QStringLiteral("offscreen"));
    QVERIFY(m_teacher && m_mia);
    Member *teacher = m_teacher.get();
    Member *mia = m_mia.get();
    QVERIFY(inClassWith(
        teacher->awaitState(QStringLiteral("mia-in"), [](const QJsonObject &s) { return inClassWith(s, kMiaUid); }),
        kMiaUid));
    QVERIFY(inClassWith(
        mia->awaitState(QStringLiteral("teacher-in"), [](const QJsonObject &s) { return inClassWith(s, kTeacherUid); }),
        kTeacherUid));

    // The API server restarts; then another member, Leo, logs in, and the broker reads the files it wrote.
    const int mark = m_servers.brokerLog().size();
    const QString failed = m_servers.restartApiServer(sessionsLost);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(m_servers.apiBaseUrl() + QStringLiteral("/PTV1/PcStudents/login")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("username"), QStringLiteral("15500000002"));
    form.addQueryItem(QStringLiteral("password"), QStringLiteral("c187ce50a3c7f95706ee25f39dd6de43"));
    QNetworkReply *reply = network.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(kAnswerMs));
    QVERIFY(reply->readAll().contains("\"errorCode\":200"));
    reply->deleteLater();
    // The broker has read the files with Leo: the service, Leo, the teacher and Mia. A server that lost its session
    // table keeps the sessions the broker's files still let in, so the class is not ended by its restart.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_servers.brokerLog().mid(mark).contains(QStringLiteral("pelto: 4 users bound")), kComeBackMs);

    // The class goes on: lines sent now arrive on the other side, both ways, and nobody was taken out.
    const QJsonObject fromMia = mia->ask(QStringLiteral("chat 0")).value(QStringLiteral("detail")).toObject();
    QVERIFY(!fromMia.value(QStringLiteral("texts")).toArray().isEmpty());
    QVERIFY(chatShows(teacher->awaitState(
                          QStringLiteral("chat-from-mia"), [&](const QJsonObject &s) { return chatShows(s, fromMia); }),
        fromMia));
    const QJsonObject fromTeacher = teacher->ask(QStringLiteral("chat 0")).value(QStringLiteral("detail")).toObject();
    QVERIFY(!fromTeacher.value(QStringLiteral("texts")).toArray().isEmpty());
    QVERIFY(chatShows(mia->awaitState(QStringLiteral("chat-from-teacher"),
                          [&](const QJsonObject &s) { return chatShows(s, fromTeacher); }),
        fromTeacher));
    QVERIFY2(!m_servers.brokerLog().mid(mark).contains(QStringLiteral("dropped the connection")),
        "the broker dropped a member of the class");
    for (Member *member : {teacher, mia}) {
        QVERIFY(member->state(QStringLiteral("end")).value(QStringLiteral("classWindowOpen")).toBool());
        QVERIFY(!member->logged(QStringLiteral("slot_onKicked")));
        QVERIFY(!member->logged(QStringLiteral("slot_onSessionEnded")));
    }
    QVERIFY(mia->stop());
    QVERIFY(teacher->stop());
}

PELTO_QTEST_MAIN(TestBrokerRestart)
#include "tst_brokerrestart.moc"
