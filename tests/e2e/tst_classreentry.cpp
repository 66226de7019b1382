// A member who leaves the class and enters it again finds the board as it stands: the teacher draws and writes on
// page 1, Mia leaves (the close question answered 确定) while the teacher goes on drawing, and enters again by the
// lesson card's 上课. Both boards then hold the same units of the page, and Mia's picture shows the teacher's line.
#include "tests/e2e/ClassMembers.h"
#include "tests/support/TestMain.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <cstdlib>
#include <memory>

namespace {

using namespace e2e;

// The units of a page as a board holds them, in paint order: what each looks like, without its owner (a unit
// another member drew comes back in the teacher's name, the only sender the class's messages allow).
QStringList unitsOn(const QJsonObject &state, int page)
{
    QStringList out;
    for (const QJsonValue &v :
        state.value(QStringLiteral("board")).toObject().value(QStringLiteral("units")).toArray()) {
        const QJsonObject unit = v.toObject();
        if (unit.value(QStringLiteral("page")).toInt() != page)
            continue;
        out << QStringLiteral("%1 %2 %3")
                   .arg(unit.value(QStringLiteral("color")).toString())
                   .arg(unit.value(QStringLiteral("points")).toInt())
                   .arg(unit.value(QStringLiteral("text")).toString());
    }
    return out;
}

int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Share of the points of a path (fractions of the page) with a pixel of the colour next to them in a board
// picture (the answer of "grab").
double shareOfPathIn(const QJsonObject &shot, const QJsonArray &path, const QColor &color)
{
    const QImage image = QImage(shot.value(QStringLiteral("file")).toString()).convertToFormat(QImage::Format_RGB32);
    const QJsonArray r = shot.value(QStringLiteral("pageRect")).toArray();
    const QRect page(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt());
    if (image.isNull() || path.isEmpty())
        return 0.0;
    int found = 0;
    for (const QJsonValue &v : path) {
        const QJsonArray p = v.toArray();
        const QPoint at
            = page.topLeft() + QPoint(int(p.at(0).toDouble() * page.width()), int(p.at(1).toDouble() * page.height()));
        bool near = false;
        for (int dy = -3; dy <= 3 && !near; ++dy) {
            for (int dx = -3; dx <= 3 && !near; ++dx) {
                const QPoint q = at + QPoint(dx, dy);
                near = image.rect().contains(q) && distance(image.pixelColor(q), color) <= 60;
            }
        }
        found += near ? 1 : 0;
    }
    return double(found) / double(path.size());
}

} // namespace

class TestClassReEntry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void reEnteredMemberGetsTheBoard();

private:
    ClassServers m_servers;
    std::unique_ptr<Member> m_teacher;
    std::unique_ptr<Member> m_student;
};

void TestClassReEntry::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    const QString failed = startBoardClass(m_servers, m_teacher, m_student);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestClassReEntry::cleanup()
{
    showLogsOfFailedStep({m_teacher.get(), m_student.get()});
}

void TestClassReEntry::cleanupTestCase()
{
    m_student.reset();
    m_teacher.reset();
    m_servers.stop();
}

void TestClassReEntry::reEnteredMemberGetsTheBoard()
{
    const QColor red(QStringLiteral("#e53935"));
    const QColor green(QStringLiteral("#2e7d32"));
    const QColor blue(QStringLiteral("#1e88e5"));
    const auto sameBoards = [this](const QString &step) {
        const QStringList teacher = unitsOn(m_teacher->state(step), 1);
        const QJsonObject shown
            = m_student->awaitState(step, [&teacher](const QJsonObject &s) { return unitsOn(s, 1) == teacher; });
        return std::make_pair(teacher, unitsOn(shown, 1));
    };

    // The teacher's red line and a text, and Mia's own green stroke, on both boards.
    const QJsonObject line
        = m_teacher->ask(QStringLiteral("pen %1 1").arg(red.name())).value(QStringLiteral("detail")).toObject();
    QCOMPARE(line.value(QStringLiteral("added")).toInt(), 1);
    QVERIFY(m_teacher->ask(QStringLiteral("text %1 Hello Mia").arg(red.name())).value(QStringLiteral("ok")).toBool());
    // Mia draws once the teacher's two are on her board, so both boards hold the three in one order.
    m_student->awaitState(
        QStringLiteral("teacher-drew"), [](const QJsonObject &s) { return unitsOn(s, 1).size() == 2; });
    QCOMPARE(m_student->ask(QStringLiteral("pen %1 2").arg(green.name()))
                 .value(QStringLiteral("detail"))
                 .toObject()
                 .value(QStringLiteral("added"))
                 .toInt(),
        1);
    m_teacher->awaitState(QStringLiteral("mia-stroke"), [](const QJsonObject &s) { return unitsOn(s, 1).size() == 3; });
    auto [before, studentBefore] = sameBoards(QStringLiteral("before-leave"));
    QCOMPARE(before.size(), 3);
    QCOMPARE(studentBefore, before);

    // Mia leaves; the teacher draws on while she is away.
    QVERIFY(m_student->ask(QStringLiteral("leave"))
                .value(QStringLiteral("detail"))
                .toObject()
                .value(QStringLiteral("left"))
                .toBool());
    QCOMPARE(m_student->state(QStringLiteral("left")).value(QStringLiteral("classWindowOpen")).toBool(), false);
    QCOMPARE(m_teacher->ask(QStringLiteral("pen %1 3").arg(blue.name()))
                 .value(QStringLiteral("detail"))
                 .toObject()
                 .value(QStringLiteral("added"))
                 .toInt(),
        1);

    // Back by 上课: her board holds exactly the teacher's units of the page, in the same order.
    const QJsonObject entered = m_student->ask(QStringLiteral("reenter"));
    QVERIFY2(entered.value(QStringLiteral("ok")).toBool()
            && entered.value(QStringLiteral("detail")).toObject().value(QStringLiteral("entered")).toBool(),
        qPrintable(QJsonDocument(entered).toJson(QJsonDocument::Compact)));
    auto [teacherUnits, studentUnits] = sameBoards(QStringLiteral("re-entered"));
    // Both boards as a person sees them, kept with the records.
    const QJsonObject shot
        = m_student->ask(QStringLiteral("grab mia-re-entered")).value(QStringLiteral("detail")).toObject();
    m_teacher->ask(QStringLiteral("grab teacher-re-entered"));
    QCOMPARE(teacherUnits.size(), 4);
    QCOMPARE(studentUnits, teacherUnits);
    QCOMPARE(pageOf(m_student->state(QStringLiteral("re-entered-page"))), 1);
    // Her picture shows the teacher's red line where the teacher drew it.
    QVERIFY2(shareOfPathIn(shot, line.value(QStringLiteral("path")).toArray(), red) > 0.8,
        qPrintable(QJsonDocument(shot).toJson(QJsonDocument::Compact)));

    // The class goes on from there: the next stroke is on both boards once, the caught-up ones no second time.
    m_teacher->ask(QStringLiteral("pen %1 4").arg(blue.name()));
    auto [after, studentAfter] = sameBoards(QStringLiteral("drawn-after"));
    QCOMPARE(after.size(), 5);
    QCOMPARE(studentAfter, after);
}

PELTO_QTEST_MAIN(TestClassReEntry)
#include "tst_classreentry.moc"
