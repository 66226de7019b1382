// An H5 lesson on a real display: the teacher turns the courseware's page, and the student's courseware
// turns with it.
#include "tests/e2e/ClassMembers.h"
#include "tests/support/TestMain.h"

#include <QImage>
#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {

using namespace e2e;

// Lesson 50090 runs on the H5 package of its material.
const QString kH5ClassId = QStringLiteral("50090");

QJsonObject coursewareOf(const QJsonObject &state)
{
    return state.value(QStringLiteral("courseware")).toObject();
}

} // namespace

class TestClassH5 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void pageTurn();

private:
    ClassServers m_servers;
    std::unique_ptr<Member> m_teacher;
    std::unique_ptr<Member> m_student;
};

void TestClassH5::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    const QString failed = m_servers.start(kH5ClassId);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb"));
    // The members show the courseware in the web engine, as the program does.
    qputenv("PELTO_DRIVER_WEB_COURSEWARE", "1");
    m_teacher = m_servers.startMember(QStringLiteral("teacher"), platform);
    QVERIFY(m_teacher);
    m_student = m_servers.startMember(QStringLiteral("student"), platform);
    QVERIFY(m_student);
}

void TestClassH5::cleanup()
{
    // The members stay for the next step; a failed one shows what they logged last.
    showLogsOfFailedStep({m_teacher.get(), m_student.get()});
}

void TestClassH5::cleanupTestCase()
{
    m_student.reset();
    m_teacher.reset();
    m_servers.stop();
}

void TestClassH5::pageTurn()
{
    // The teacher's courseware reports its resources loaded; a student's never does (its page follows the
    // teacher's), so the student's side waits for its lesson's pages.
    const QJsonObject teacherSide = coursewareOf(m_teacher->awaitState(QStringLiteral("h5-loaded"),
        [](const QJsonObject &s) { return coursewareOf(s).value(QStringLiteral("loaded")).toBool(); }));
    QVERIFY2(teacherSide.value(QStringLiteral("loaded")).toBool(), QJsonDocument(teacherSide).toJson().constData());
    QCOMPARE(teacherSide.value(QStringLiteral("page")).toInt(), 1);
    const QJsonObject studentSide
        = coursewareOf(m_student->awaitState(QStringLiteral("h5-loaded"), [](const QJsonObject &s) {
              return coursewareOf(s).value(QStringLiteral("visible")).toBool()
                  && coursewareOf(s).value(QStringLiteral("pageCount")).toInt() > 1;
          }));
    QCOMPARE(
        studentSide.value(QStringLiteral("pageCount")).toInt(), teacherSide.value(QStringLiteral("pageCount")).toInt());
    QCOMPARE(studentSide.value(QStringLiteral("page")).toInt(), 1);
    const QImage before(m_student->ask(QStringLiteral("grabcourseware student-h5-page-1"))
                            .value(QStringLiteral("detail"))
                            .toObject()
                            .value(QStringLiteral("file"))
                            .toString());

    // The teacher's page tool turns the courseware; the student's follows.
    const QJsonObject turned = m_teacher->ask(QStringLiteral("nextpage")).value(QStringLiteral("detail")).toObject();
    QCOMPARE(turned.value(QStringLiteral("page")).toInt(), 2);
    const auto onPage2
        = [](const QJsonObject &s) { return coursewareOf(s).value(QStringLiteral("page")).toInt() == 2; };
    m_student->awaitState(QStringLiteral("h5-page-2"), onPage2);
    QCOMPARE(coursewareOf(m_student->recorded(QStringLiteral("h5-page-2"))).value(QStringLiteral("page")).toInt(), 2);

    // And the student's screen shows the lesson's second page: a picture on the player's plain ground,
    // not the ground alone while the player loads.
    const auto drawnShare = [](const QImage &shot) {
        if (shot.isNull())
            return 0.0;
        const QRgb ground = shot.pixel(0, 0);
        qint64 drawn = 0;
        for (int y = 0; y < shot.height(); y += 2) {
            for (int x = 0; x < shot.width(); x += 2)
                drawn += shot.pixel(x, y) != ground ? 1 : 0;
        }
        return double(drawn) / double((shot.height() / 2) * (shot.width() / 2));
    };
    QImage after;
    QTRY_VERIFY_WITH_TIMEOUT((after = QImage(m_student->ask(QStringLiteral("grabcourseware student-h5-page-2"))
                                                 .value(QStringLiteral("detail"))
                                                 .toObject()
                                                 .value(QStringLiteral("file"))
                                                 .toString()),
                                 drawnShare(after) > 0.05 && after != before),
        kArrivalMs);
}

PELTO_QTEST_MAIN(TestClassH5)
#include "tst_classh5.moc"
