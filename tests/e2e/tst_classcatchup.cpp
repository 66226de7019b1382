// A newcomer's board catch-up that did not go out goes again (the teacher and Mia, each a real program on one broker
// with the plugin): the teacher's line to the broker stalls as Mia re-enters, so the catch-up she sends Mia never
// reaches the broker, and then breaks; once the teacher's program is back on the broker, Mia's board is the teacher's.
#include "tests/e2e/ClassMembers.h"
#include "tests/support/TcpRelay.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

using namespace e2e;

const QString kLesson = QStringLiteral("50131");
const QString kPlatform = QStringLiteral("offscreen");

// Each unit of the member's board, in paint order, as "page owner colour points".
QStringList unitsOf(const QJsonObject &state)
{
    QStringList out;
    for (const QJsonValue &v :
        state.value(QStringLiteral("board")).toObject().value(QStringLiteral("units")).toArray()) {
        const QJsonObject unit = v.toObject();
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(unit.value(QStringLiteral("page")).toInt())
                   .arg(unit.value(QStringLiteral("owner")).toString(), unit.value(QStringLiteral("color")).toString())
                   .arg(unit.value(QStringLiteral("points")).toInt());
    }
    return out;
}

int occurrences(const Member &member, const QString &text)
{
    QFile log(member.root() + QStringLiteral("/stderr.log"));
    return log.open(QIODevice::ReadOnly) ? int(QString::fromUtf8(log.readAll()).count(text)) : 0;
}

// A relay between one program and the broker, on a thread of its own: the test's own waits for the members' answers
// do not run its event loop.
class RelayThread
{
public:
    ~RelayThread()
    {
        if (m_relay)
            QMetaObject::invokeMethod(
                m_relay, [this] { delete m_relay; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }
    bool start(quint16 targetPort)
    {
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        bool listening = false;
        QMetaObject::invokeMethod(
            m_context,
            [this, targetPort, &listening] {
                m_relay = new pelto::test::TcpRelay(QHostAddress::LocalHost, targetPort);
                listening = m_relay->listen();
            },
            Qt::BlockingQueuedConnection);
        return listening;
    }
    quint16 port() const { return m_relay->port(); }
    void holdFromClients(bool held)
    {
        QMetaObject::invokeMethod(
            m_relay, [this, held] { m_relay->holdFromClients(held); }, Qt::BlockingQueuedConnection);
    }
    void cutAll()
    {
        QMetaObject::invokeMethod(
            m_relay, [this] { m_relay->cutAll(); }, Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    QObject *m_context = nullptr;
    pelto::test::TcpRelay *m_relay = nullptr;
};

// Points the member programs started from now on at the broker through this address.
void pointMembersAt(const QString &brokerUri)
{
    QSettings dev(QStringLiteral(PELTO_CLASS_DRIVER_DIR "/dev_config.ini"), QSettings::IniFormat);
    dev.setValue(QStringLiteral("mqtt"), brokerUri);
    dev.sync();
}

} // namespace

class TestClassCatchUp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { PELTO_REQUIRE_MOSQUITTO(); }
    void cleanup()
    {
        showLogsOfFailedStep({m_teacher.get(), m_mia.get()});
        m_mia.reset();
        m_teacher.reset();
        m_relay.reset();
        m_servers.reset();
    }

    void catchUpCutByTheTeachersLinkLoss();

private:
    std::unique_ptr<ClassServers> m_servers;
    std::unique_ptr<RelayThread> m_relay;
    std::unique_ptr<Member> m_teacher;
    std::unique_ptr<Member> m_mia;
};

void TestClassCatchUp::catchUpCutByTheTeachersLinkLoss()
{
    m_servers = std::make_unique<ClassServers>();
    const QString failed = m_servers->start(kLesson);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // The teacher reaches the broker through the relay; once her line breaks she connects again straight to it, as
    // Mia does from the start.
    m_relay = std::make_unique<RelayThread>();
    QVERIFY(m_relay->start(m_servers->broker()->tlsPort()));
    pointMembersAt(QStringLiteral("ssl://127.0.0.1:%1").arg(m_relay->port()));
    m_teacher = m_servers->startMember(QStringLiteral("teacher"), kPlatform);
    QVERIFY(m_teacher);
    const auto inClass = [](const QJsonObject &s) {
        return s.value(QStringLiteral("classWindowOpen")).toBool()
            && s.value(QStringLiteral("board")).toObject().value(QStringLiteral("pageCount")).toInt() > 1;
    };
    QVERIFY(inClass(m_teacher->awaitState(QStringLiteral("ready"), inClass)));
    pointMembersAt(m_servers->broker()->tlsUri());

    // Two lines on page 1; Mia comes and gets them.
    for (const auto &[color, row] : {qMakePair(QStringLiteral("#e53935"), 0), qMakePair(QStringLiteral("#1e88e5"), 1)})
        QCOMPARE(m_teacher->ask(QStringLiteral("pen %1 %2").arg(color).arg(row))
                     .value(QStringLiteral("detail"))
                     .toObject()
                     .value(QStringLiteral("added"))
                     .toInt(),
            1);
    const QStringList board = unitsOf(m_teacher->state(QStringLiteral("drawn")));
    QCOMPARE(board.size(), 2);
    m_mia = m_servers->startMember(QStringLiteral("student"), kPlatform);
    QVERIFY(m_mia);
    const auto holdsTheBoard = [&board](const QJsonObject &s) { return unitsOf(s) == board; };
    QCOMPARE(unitsOf(m_mia->awaitState(QStringLiteral("caught-up"), holdsTheBoard)), board);

    // Mia leaves. As she comes back the teacher's line to the broker stalls: the teacher hears her and sends her the
    // board, which never reaches the broker; then the line breaks.
    QVERIFY(m_mia->ask(QStringLiteral("leave")).value(QStringLiteral("detail")).toObject().value("left").toBool());
    const QString catchUpLine = QStringLiteral("board catch-up of %1: ").arg(kMiaUid);
    const int catchUpsBefore = occurrences(*m_teacher, catchUpLine);
    m_relay->holdFromClients(true);
    QVERIFY(m_mia->ask(QStringLiteral("reenter")).value(QStringLiteral("detail")).toObject().value("entered").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(occurrences(*m_teacher, catchUpLine) > catchUpsBefore, kArrivalMs);
    QVERIFY(unitsOf(m_mia->state(QStringLiteral("held"))).isEmpty());
    m_relay->cutAll();

    // Her program back on the broker, the catch-up goes again and Mia's board is the teacher's.
    const QJsonObject mia = m_mia->awaitState(QStringLiteral("after-link"), holdsTheBoard);
    QVERIFY2(unitsOf(mia) == board,
        qPrintable(QStringLiteral("Mia's board: [%1]; the teacher's: [%2]")
                       .arg(unitsOf(mia).join(QStringLiteral("; ")), board.join(QStringLiteral("; ")))));
    QVERIFY(m_teacher->logged(QStringLiteral("board catch-up of %1 missed").arg(kMiaUid)));
}

PELTO_QTEST_MAIN(TestClassCatchUp)
#include "tst_classcatchup.moc"
