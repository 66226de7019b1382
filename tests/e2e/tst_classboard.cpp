// The class board as the members see it: two member programs on a real display share lesson 50001, and the
// pictures of their boards show the page, each other's strokes, page turns and undo.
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

// The board's own colour where no page is drawn, and the paper colour of the lesson's pages.
const QColor kBoardGrey(70, 68, 68);
// By distance() this lies 185 + 185 + 176 = 546 from the board grey, so the tolerance of 12 used
// by verifyPageDrawn can't take one for the other.
const QColor kPaper(255, 253, 244);

// A picture of one member's board with where its page lies in it.
struct BoardShot
{
    // Null when the file could not be loaded; verifyPagePlaced checks for that first.
    QImage image;
    // In pixels of the picture, as the member reported it. A zoomed-in page can reach past the
    // picture's edges, so code that reads pixels clips to the image first.
    QRect page;
    // The board's size as the member reported it, kept apart from the image's own size so that the
    // two can be compared.
    QSize board;
    // Counted from 1; 0 means that the answer named no page.
    int pageNumber = 0;
};

// The sum of the three channel differences, from 0 for equal colours to 765 for black against
// white. Alpha is left out. The tolerances in this test are on this scale: 12 allows, for example,
// 4 in each channel.
int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Turns the answer to a "grab" into a BoardShot. Missing fields become zeros and a null image
// instead of an error, so the checks on the shot have to notice them.
BoardShot shotOf(const QJsonObject &detail)
{
    BoardShot shot;
    // One fixed format without transparency, so that pictures from both members compare pixel by
    // pixel. A null image stays null.
    shot.image = QImage(detail.value(QStringLiteral("file")).toString()).convertToFormat(QImage::Format_RGB32);
    const QJsonArray page = detail.value(QStringLiteral("pageRect")).toArray();
    shot.page = QRect(page.at(0).toInt(), page.at(1).toInt(), page.at(2).toInt(), page.at(3).toInt());
    const QJsonArray board = detail.value(QStringLiteral("board")).toArray();
    shot.board = QSize(board.at(0).toInt(), board.at(1).toInt());
    shot.pageNumber = detail.value(QStringLiteral("page")).toInt();
    return shot;
}

// The pixels of the area within a colour distance of the colour.
int countNear(const QImage &image, const QRect &area, const QColor &color, int within)
{
    // Clipped because pixelColor must not be asked for a point outside the image. QRect's bottom()
    // and right() are the last row and column inside, hence the <= in the loops; an empty area
    // runs them zero times and gives 0.
    const QRect inside = area.intersected(image.rect());
    int near = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            near += distance(image.pixelColor(x, y), color) <= within ? 1 : 0;
    }
    return near;
}

// Share of the pixels of the area within a colour distance of the colour.
double shareNear(const QImage &image, const QRect &area, const QColor &color, int within)
{
    // Clipped here as well as in countNear, so that the divisor counts the same pixels as the
    // dividend and parts outside the picture don't lower the share.
    const QRect inside = area.intersected(image.rect());
    // An empty area gives 0 instead of a division by zero. In verifyPageDrawn such a page passes
    // the grey limit but fails the demand for paper.
    return inside.isEmpty()
        ? 0.0
        : double(countNear(image, inside, color, within)) / double(inside.width() * inside.height());
}

// Share of the pixels of the area that differ between two pictures of the same size.
double shareChanged(const QImage &a, const QImage &b, const QRect &area)
{
    // With no area in common the result is 1.0, wholly changed, so a missing picture can't pass
    // for an unchanged board after an undo.
    const QRect inside = area.intersected(a.rect()).intersected(b.rect());
    if (inside.isEmpty())
        return 1.0;
    // A pixel counts when its distance is above 30: a shift of 10 in each channel is still
    // ignored, one more in any channel is not.
    qint64 changed = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            changed += distance(a.pixelColor(x, y), b.pixelColor(x, y)) > 30 ? 1 : 0;
    }
    return double(changed) / double(inside.width() * inside.height());
}

// Where a point given in fractions of the page lies in the picture.
QPoint onPicture(const BoardShot &shot, const QJsonArray &point)
{
    // Fractions make a point independent of the window's size and zoom. With a page of 800x600 at
    // 100,50 the point (0.5, 0.25) lands on 100 + 400, 50 + 150, that is 500,200. The result may
    // lie outside the picture.
    return shot.page.topLeft()
        + QPoint(int(point.at(0).toDouble() * shot.page.width()), int(point.at(1).toDouble() * shot.page.height()));
}

// Share of the points of a path (in fractions of the page) that have a pixel of the colour next to them,
// among the points the board shows; none when it shows fewer than half of them.
double shareOfPathIn(const BoardShot &shot, const QJsonArray &path, const QColor &color)
{
    // Points the board shows, and those of them with the colour nearby; the share is found over
    // shown, so points scrolled out of sight don't count as missing ink.
    int shown = 0;
    int found = 0;
    for (const QJsonValue &v : path) {
        const QPoint at = onPicture(shot, v.toArray());
        // The margin of 3 keeps the whole neighbourhood searched below inside the picture; a point
        // closer to the edge counts as not shown.
        if (!shot.image.rect().adjusted(3, 3, -3, -3).contains(at))
            continue;
        ++shown;
        // Searches the 7x7 pixels around the point and stops at the first match. The slack takes
        // up rounding in onPicture, and the tolerance of 60 takes in softened stroke edges.
        bool near = false;
        for (int dy = -3; dy <= 3 && !near; ++dy) {
            for (int dx = -3; dx <= 3 && !near; ++dx) {
                const QPoint p = at + QPoint(dx, dy);
                near = shot.image.rect().contains(p) && distance(shot.image.pixelColor(p), color) <= 60;
            }
        }
        found += near ? 1 : 0;
    }
    // For a path of 10 points, 4 shown give 0.0, while 5 shown are judged on those 5. An empty
    // path gives 0/0, which is not a number and fails both the "above" and the "below" checks of
    // the callers.
    return shown * 2 < path.size() ? 0.0 : double(found) / double(shown);
}

// Counts the units an owner has on a page, read from the answer to a state request. One stroke can
// be several units, see longStroke. A state without a board gives 0.
int unitCount(const QJsonObject &state, const QString &owner, int page)
{
    int count = 0;
    for (const QJsonValue &v :
        state.value(QStringLiteral("board")).toObject().value(QStringLiteral("units")).toArray()) {
        const QJsonObject unit = v.toObject();
        // The condition adds 1 when both owner and page match and 0 otherwise.
        count += unit.value(QStringLiteral("owner")).toString() == owner
            && unit.value(QStringLiteral("page")).toInt() == page;
    }
    return count;
}

// The points of an owner's strokes on a page.
int pointCount(const QJsonObject &state, const QString &owner, int page)
{
    // A point that two chained units share is counted in both, so a stroke held in n units sums to
    // n - 1 more than its own points; longStroke takes that off again.
    int count = 0;
    for (const QJsonValue &v :
        state.value(QStringLiteral("board")).toObject().value(QStringLiteral("units")).toArray()) {
        const QJsonObject unit = v.toObject();
        if (unit.value(QStringLiteral("owner")).toString() == owner
            && unit.value(QStringLiteral("page")).toInt() == page)
            count += unit.value(QStringLiteral("points")).toInt();
    }
    return count;
}

} // namespace

// The steps build on each other and Qt Test runs the slots in the order declared here, so that
// order matters. The class starts on page 1, pageTurn moves it to page 2 and draws the stroke that
// maximisedBoard and zoomAndFit look for, textAndEraser wipes it, and portraitPage goes on to page
// 3. Both members and their windows keep their state from one step to the next.
class TestClassBoard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this after each data row too, not just after each slot.
    void cleanup();
    void pageFillsTheBoard_data();
    void pageFillsTheBoard();
    void teacherStrokeAndUndo();
    void studentStroke();
    void longStroke();
    void pageTurn();
    void maximisedBoard_data();
    void maximisedBoard();
    void zoomAndFit_data();
    void zoomAndFit();
    void textAndEraser();
    void toolWindows_data();
    void toolWindows();
    void chatPanels();
    void awardMode();
    void portraitPage_data();
    void portraitPage();
    void classVideo();

private:
    // The pointer stays owned by this class. Any role other than "teacher" gives the student.
    Member *member(const QString &role) const
    {
        return role == QLatin1String("teacher") ? m_teacher.get() : m_student.get();
    }
    // Has the member save a picture of its board under the name and loads it. A failure is logged
    // and comes back as a null image; the caller's checks must catch it.
    BoardShot grab(Member *member, const QString &name);
    // The page lies whole in the board, fills it in width or height and sits in its middle.
    static void verifyPagePlaced(const BoardShot &shot);
    // The page's pixels are drawn: paper and pictures, not the board's grey.
    static void verifyPageDrawn(const BoardShot &shot);

    // Declared before the members, so on destruction it outlives them, the same order that
    // cleanupTestCase keeps.
    ClassServers m_servers;
    std::unique_ptr<Member> m_teacher;
    std::unique_ptr<Member> m_student;
    // Points in fractions of the page, so one path serves every window size and zoom. Empty until
    // pageTurn has drawn it.
    QJsonArray m_pageTwoStroke; // the teacher's stroke on page 2, kept for the maximised boards
};

void TestClassBoard::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    // The result is the text of what went wrong, empty on success. When this slot fails, Qt Test
    // runs none of the steps, so they can count on both members being there.
    const QString failed = startBoardClass(m_servers, m_teacher, m_student);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestClassBoard::cleanup()
{
    // The members stay for the next step; a failed one shows what they logged last.
    showLogsOfFailedStep({m_teacher.get(), m_student.get()});
}

void TestClassBoard::cleanupTestCase()
{
    // Both members go before the servers they talk to are stopped.
    m_student.reset();
    m_teacher.reset();
    m_servers.stop();
}

BoardShot TestClassBoard::grab(Member *member, const QString &name)
{
    const QJsonObject detail = member->ask(QStringLiteral("grab ") + name).value(QStringLiteral("detail")).toObject();
    BoardShot shot = shotOf(detail);
    // Only logged here, with the whole answer, because a function that returns a value can't use
    // QVERIFY.
    if (shot.image.isNull())
        qWarning().noquote() << "no picture:" << QJsonDocument(detail).toJson(QJsonDocument::Compact);
    return shot;
}

void TestClassBoard::verifyPagePlaced(const BoardShot &shot)
{
    // A failing QVERIFY leaves this function but not its caller: the step is marked as failed and
    // goes on with its next line. The same holds in verifyPageDrawn.
    QVERIFY(!shot.image.isNull());
    // The page's place is given in board pixels, so it can be used on the picture only when both
    // have the same size.
    QCOMPARE(shot.image.size(), shot.board);
    QVERIFY2(QRect(QPoint(0, 0), shot.board).contains(shot.page),
        qPrintable(QStringLiteral("page %1,%2 %3x%4 on a %5x%6 board")
                       .arg(shot.page.x())
                       .arg(shot.page.y())
                       .arg(shot.page.width())
                       .arg(shot.page.height())
                       .arg(shot.board.width())
                       .arg(shot.board.height())));
    // One pixel of slack for rounding. A 4:3 page on a board of 1000x700 is 933x700 and fits by
    // its height.
    const bool fitsWidth = std::abs(shot.page.width() - shot.board.width()) <= 1;
    const bool fitsHeight = std::abs(shot.page.height() - shot.board.height()) <= 1;
    QVERIFY(fitsWidth || fitsHeight);
    // QRect::right() is the last column inside the page, hence the - 1. The page of 933 on a board
    // of 1000 starts at 33 and ends at 965, leaving 33 on the left and 1000 - 1 - 965 = 34 on the
    // right, which the slack of one pixel allows.
    QVERIFY(std::abs(shot.page.left() - (shot.board.width() - 1 - shot.page.right())) <= 1);
    QVERIFY(std::abs(shot.page.top() - (shot.board.height() - 1 - shot.page.bottom())) <= 1);
}

void TestClassBoard::verifyPageDrawn(const BoardShot &shot)
{
    // Two pixels less on each side, so that edge pixels blended with the board don't count.
    const QRect inner = shot.page.adjusted(2, 2, -2, -2);
    const double grey = shareNear(shot.image, inner, kBoardGrey, 12);
    const double paper = shareNear(shot.image, inner, kPaper, 12);
    QVERIFY2(grey < 0.02, qPrintable(QStringLiteral("%1 of the page is board grey").arg(grey)));
    // Well below 1 because the page's text and pictures cover part of the paper.
    QVERIFY2(paper > 0.4, qPrintable(QStringLiteral("%1 of the page is paper").arg(paper)));
}

// Also called by the other steps that run once for each member, so a row added here is added to
// those as well.
void TestClassBoard::pageFillsTheBoard_data()
{
    QTest::addColumn<QString>("role");
    QTest::newRow("teacher") << QStringLiteral("teacher");
    QTest::newRow("student") << QStringLiteral("student");
}

void TestClassBoard::pageFillsTheBoard()
{
    QFETCH(QString, role);
    const BoardShot shot = grab(member(role), QStringLiteral("page-1"));
    // Holds only as long as no earlier step turns the page.
    QCOMPARE(shot.pageNumber, 1);
    verifyPagePlaced(shot);
    verifyPageDrawn(shot);
}

void TestClassBoard::teacherStrokeAndUndo()
{
    const QColor blue(QStringLiteral("#1e88e5"));
    // Taken before the stroke, as the picture that the stroked and the undone board are measured
    // against.
    const BoardShot before = grab(m_student.get(), QStringLiteral("student-before-stroke"));

    const QJsonObject drawn
        = m_teacher->ask(QStringLiteral("pen %1 1").arg(blue.name())).value(QStringLiteral("detail")).toObject();
    // A short stroke fits in one unit; longStroke covers the one that doesn't.
    QCOMPARE(drawn.value(QStringLiteral("added")).toInt(), 1);
    const QJsonArray path = drawn.value(QStringLiteral("path")).toArray();
    // The path is known only after drawing, but the picture is the earlier one. Without this
    // check, blue already on the page could be taken for the stroke.
    QVERIFY(shareOfPathIn(before, path, blue) < 0.2);
    // On the drawer's board at once.
    QVERIFY(shareOfPathIn(grab(m_teacher.get(), QStringLiteral("teacher-stroke")), path, blue) > 0.8);

    // On the student's board, at the same place of the page.
    m_student->awaitState(
        QStringLiteral("teacher-stroke"), [](const QJsonObject &s) { return unitCount(s, kTeacherUid, 1) == 1; });
    const BoardShot stroked = grab(m_student.get(), QStringLiteral("student-teacher-stroke"));
    QVERIFY(shareOfPathIn(stroked, path, blue) > 0.8);
    // Any change at all is enough, since a thin stroke covers little of the page.
    QVERIFY(shareChanged(before.image, stroked.image, stroked.page) > 0.0);

    // Undo takes it off both boards: the student's page is as it was before the stroke.
    QVERIFY(m_teacher->ask(QStringLiteral("undo")).value(QStringLiteral("ok")).toBool());
    QVERIFY(shareOfPathIn(grab(m_teacher.get(), QStringLiteral("teacher-undone")), path, blue) < 0.2);
    // The picture is asked for only once the student's state has lost the stroke, since the undo
    // has to travel there first.
    m_student->awaitState(
        QStringLiteral("teacher-undo"), [](const QJsonObject &s) { return unitCount(s, kTeacherUid, 1) == 0; });
    const BoardShot undone = grab(m_student.get(), QStringLiteral("student-teacher-undone"));
    QVERIFY(shareOfPathIn(undone, path, blue) < 0.2);
    // Not exactly zero, to allow a few stray pixels: on a page of 800x600 up to 959 of the 480000
    // may differ.
    QVERIFY(shareChanged(before.image, undone.image, undone.page) < 0.002);
}

// The other direction: the student draws and the teacher's board has to show it. This stroke is
// not undone and stays on page 1 under the student's uid, so it doesn't disturb the counts of the
// teacher's units there.
void TestClassBoard::studentStroke()
{
    const QColor green(QStringLiteral("#2e7d32"));
    const QJsonObject drawn
        = m_student->ask(QStringLiteral("pen %1 2").arg(green.name())).value(QStringLiteral("detail")).toObject();
    QCOMPARE(drawn.value(QStringLiteral("added")).toInt(), 1);
    const QJsonArray path = drawn.value(QStringLiteral("path")).toArray();
    QVERIFY(shareOfPathIn(grab(m_student.get(), QStringLiteral("student-stroke")), path, green) > 0.8);
    m_teacher->awaitState(
        QStringLiteral("student-stroke"), [](const QJsonObject &s) { return unitCount(s, kMiaUid, 1) == 1; });
    QVERIFY(shareOfPathIn(grab(m_teacher.get(), QStringLiteral("teacher-student-stroke")), path, green) > 0.8);
}

void TestClassBoard::longStroke()
{
    // More points than one stroke message may carry: the drawer's board sends it in parts every member takes,
    // and the student's board shows it whole.
    const QColor orange(QStringLiteral("#ef6c00"));
    // The count of 2 parts checked below depends on this number.
    const int drawn = 6000;
    const QJsonObject detail = m_teacher->ask(QStringLiteral("longpen %1 %2").arg(orange.name()).arg(drawn))
                                   .value(QStringLiteral("detail"))
                                   .toObject();
    const int parts = detail.value(QStringLiteral("added")).toInt();
    const int points = detail.value(QStringLiteral("points")).toInt();
    // Taken from the answer, so the counts below look at the page that was really drawn on.
    const int page = detail.value(QStringLiteral("page")).toInt();
    const QJsonArray path = detail.value(QStringLiteral("path")).toArray();
    // Each part after the first starts at the point the one before ended on.
    QCOMPARE(parts, 2);
    // The joining point is in both parts: 6000 drawn points in 2 parts hold 6000 + 2 - 1 = 6001.
    QCOMPARE(points, drawn + parts - 1);
    QVERIFY(shareOfPathIn(grab(m_teacher.get(), QStringLiteral("teacher-long-stroke")), path, orange) > 0.9);

    // The student's board holds it in as many units as the messages that carried it (300 segments or 305
    // parts), chained the same way, with every point drawn.
    const auto whole = [&](const QJsonObject &s) {
        // With 3 units the student's points sum to 6002, and 6002 - 2 = 6000 is the whole stroke.
        // While messages are still on their way the sum falls short. The count relies on the
        // teacher having no other units on the page, which the undo in teacherStrokeAndUndo sees
        // to.
        const int units = unitCount(s, kTeacherUid, page);
        return units >= parts && pointCount(s, kTeacherUid, page) - (units - 1) == drawn;
    };
    // The returned state is tested again, so that a wait that ended without the whole stroke fails
    // here and not later at the picture.
    QVERIFY(whole(m_student->awaitState(QStringLiteral("long-stroke"), whole)));
    QVERIFY(shareOfPathIn(grab(m_student.get(), QStringLiteral("student-long-stroke")), path, orange) > 0.9);

    // One undo takes every part back on both boards.
    QVERIFY(m_teacher->ask(QStringLiteral("undo")).value(QStringLiteral("ok")).toBool());
    m_student->awaitState(QStringLiteral("long-stroke-undone"),
        [&](const QJsonObject &s) { return unitCount(s, kTeacherUid, page) == 0; });
    // The teacher's own state is asked for directly, without waiting, because the undo was carried
    // out there.
    QCOMPARE(unitCount(m_teacher->ask(QStringLiteral("state teacher-long-stroke-undone"))
                           .value(QStringLiteral("detail"))
                           .toObject(),
                 kTeacherUid, page),
        0);
    QVERIFY(shareOfPathIn(grab(m_student.get(), QStringLiteral("student-long-stroke-undone")), path, orange) < 0.2);
}

void TestClassBoard::pageTurn()
{
    // The student's page 1 as it stands before the turn, to compare place and content with page 2.
    const BoardShot first = grab(m_student.get(), QStringLiteral("student-page-1"));
    QCOMPARE(m_teacher->ask(QStringLiteral("nextpage"))
                 .value(QStringLiteral("detail"))
                 .toObject()
                 .value(QStringLiteral("page"))
                 .toInt(),
        2);
    m_student->awaitState(QStringLiteral("page-2"), [](const QJsonObject &s) { return pageOf(s) == 2; });
    for (Member *m : {m_teacher.get(), m_student.get()}) {
        const BoardShot second
            = grab(m, m == m_teacher.get() ? QStringLiteral("teacher-page-2") : QStringLiteral("student-page-2"));
        QCOMPARE(second.pageNumber, 2);
        verifyPagePlaced(second);
        verifyPageDrawn(second);
        if (m == m_student.get()) {
            // The window has not changed and both pages have the same shape, so the new page must
            // lie exactly where the old one did.
            QCOMPARE(second.page, first.page);
            // More than 2 in 100 pixels must differ, so that a new page number over the old
            // picture doesn't pass.
            QVERIFY(shareChanged(first.image, second.image, second.page) > 0.02);
        }
    }

    // A stroke on the new page, for the boards of other sizes.
    const QColor red(QStringLiteral("#e53935"));
    const QJsonObject drawn
        = m_teacher->ask(QStringLiteral("pen %1 0").arg(red.name())).value(QStringLiteral("detail")).toObject();
    // The stroke must belong to the new page, or the later steps would look for it on the wrong
    // one.
    QCOMPARE(drawn.value(QStringLiteral("page")).toInt(), 2);
    m_pageTwoStroke = drawn.value(QStringLiteral("path")).toArray();
    m_student->awaitState(
        QStringLiteral("page-2-stroke"), [](const QJsonObject &s) { return unitCount(s, kTeacherUid, 2) == 1; });
    // Later steps look for this stroke on the student's board too, so it has to have arrived
    // before this step ends.
    QVERIFY(shareOfPathIn(grab(m_student.get(), QStringLiteral("student-page-2-stroke")), m_pageTwoStroke, red) > 0.8);
}

void TestClassBoard::maximisedBoard_data()
{
    pageFillsTheBoard_data();
}

void TestClassBoard::maximisedBoard()
{
    QFETCH(QString, role);
    // The path comes from pageTurn; run on its own, this step stops here.
    QVERIFY(!m_pageTwoStroke.isEmpty());
    const QColor red(QStringLiteral("#e53935"));
    Member *m = member(role);
    // The board's size before any resizing, which the maximised board must exceed.
    const BoardShot opened = grab(m, role + QStringLiteral("-opened"));
    m->ask(QStringLiteral("grabwindow ") + role + QStringLiteral("-window-opened"));
    // Going back to normal in between makes the second maximising a real change of size again. The
    // window is left maximised for the steps that follow.
    for (const QString &size : {QStringLiteral("max"), QStringLiteral("normal"), QStringLiteral("max")}) {
        const QJsonObject resized = m->ask(QStringLiteral("window ") + size).value(QStringLiteral("detail")).toObject();
        // The window's own report is checked first, so a window that didn't change size isn't
        // blamed on the board.
        QVERIFY2(resized.value(QStringLiteral("maximised")).toBool() == (size == QLatin1String("max")),
            qPrintable(size + QJsonDocument(resized).toJson(QJsonDocument::Compact)));
        const QString name = role + QStringLiteral("-") + size;
        m->ask(QStringLiteral("grabwindow ") + name + QStringLiteral("-window"));
        const BoardShot shot = grab(m, name);
        if (size == QLatin1String("max"))
            QVERIFY(shot.board.width() > opened.board.width() && shot.board.height() > opened.board.height());
        QCOMPARE(shot.pageNumber, 2);
        verifyPagePlaced(shot);
        verifyPageDrawn(shot);
        // The same fractions are looked up at every size, so the stroke must have been scaled
        // along with the page.
        QVERIFY(shareOfPathIn(shot, m_pageTwoStroke, red) > 0.8);
    }
}

void TestClassBoard::zoomAndFit_data()
{
    pageFillsTheBoard_data();
}

void TestClassBoard::zoomAndFit()
{
    QFETCH(QString, role);
    Member *m = member(role);
    const QColor red(QStringLiteral("#e53935"));
    // The fitted page is the measure for the zoomed ones below and must come back unchanged at the
    // end.
    const BoardShot fit = grab(m, role + QStringLiteral("-fit"));

    QVERIFY(m->ask(QStringLiteral("click btnZoomIn")).value(QStringLiteral("ok")).toBool());
    const BoardShot bigger = grab(m, role + QStringLiteral("-zoomed-in"));
    QVERIFY(bigger.page.width() > fit.page.width() && bigger.page.height() > fit.page.height());
    // Part of the page may now lie outside the board. shareOfPathIn judges the points still shown
    // and gives 0 when they are fewer than half, so the zoom must also keep most of the stroke in
    // view.
    QVERIFY(shareOfPathIn(bigger, m_pageTwoStroke, red) > 0.8);

    // One click takes back the zoom in, the second goes below the fit.
    m->ask(QStringLiteral("click btnZoomOut"));
    m->ask(QStringLiteral("click btnZoomOut"));
    const BoardShot smaller = grab(m, role + QStringLiteral("-zoomed-out"));
    QVERIFY(smaller.page.width() < fit.page.width() && smaller.page.height() < fit.page.height());
    // verifyPagePlaced can't be used here, as it wants the page to touch the board's edges in one
    // direction; what remains to check is that the smaller page stays in the middle.
    QVERIFY(std::abs(smaller.page.left() - (smaller.board.width() - 1 - smaller.page.right())) <= 1);
    QVERIFY(std::abs(smaller.page.top() - (smaller.board.height() - 1 - smaller.page.bottom())) <= 1);
    verifyPageDrawn(smaller);
    QVERIFY(shareOfPathIn(smaller, m_pageTwoStroke, red) > 0.8);

    m->ask(QStringLiteral("click btnZoomReset"));
    const BoardShot again = grab(m, role + QStringLiteral("-fit-again"));
    // Compared without slack: the reset has to give back the very same rectangle, not one a
    // rounding step away.
    QCOMPARE(again.page, fit.page);
    verifyPagePlaced(again);
    QVERIFY(shareOfPathIn(again, m_pageTwoStroke, red) > 0.8);
}

void TestClassBoard::textAndEraser()
{
    const QColor blue(QStringLiteral("#1e88e5"));
    const QColor red(QStringLiteral("#e53935"));
    // The words stand to the right of where the page was clicked.
    const auto textArea = [](const BoardShot &shot, const QJsonArray &at) {
        // An area in proportion to the page, so it fits both members' boards. For a click at
        // 200,300 on a page of 800x600 it starts at 196,263 and is 266 wide and 75 high, a little
        // above and below the click.
        const QPoint p = onPicture(shot, at);
        return QRect(p.x() - 4, p.y() - shot.page.height() / 16, shot.page.width() / 3, shot.page.height() / 8);
    };
    const QJsonObject written = m_teacher->ask(QStringLiteral("text %1 Hello Mia").arg(blue.name()))
                                    .value(QStringLiteral("detail"))
                                    .toObject();
    QCOMPARE(written.value(QStringLiteral("added")).toInt(), 1);
    const QJsonArray at = written.value(QStringLiteral("at")).toArray();
    const BoardShot own = grab(m_teacher.get(), QStringLiteral("teacher-text"));
    // Letters are thin and their edges are blended with the paper, so the tolerance is wider than
    // for strokes and a few pixels are enough.
    QVERIFY(countNear(own.image, textArea(own, at), blue, 90) > 10);

    // Two units: the red stroke from pageTurn and the text.
    m_student->awaitState(
        QStringLiteral("text"), [](const QJsonObject &s) { return unitCount(s, kTeacherUid, 2) == 2; });
    const BoardShot shown = grab(m_student.get(), QStringLiteral("student-text"));
    QVERIFY(countNear(shown.image, textArea(shown, at), blue, 90) > 10);

    // The eraser clears the teacher's page on both boards.
    QVERIFY(m_teacher->ask(QStringLiteral("click btnErase")).value(QStringLiteral("ok")).toBool());
    // Zero, not one: the eraser takes the stroke from pageTurn along with the text.
    m_student->awaitState(
        QStringLiteral("erased"), [](const QJsonObject &s) { return unitCount(s, kTeacherUid, 2) == 0; });
    for (Member *m : {m_teacher.get(), m_student.get()}) {
        const BoardShot erased
            = grab(m, m == m_teacher.get() ? QStringLiteral("teacher-erased") : QStringLiteral("student-erased"));
        // The same area and tolerance that found the words before, so not even a blended edge may
        // remain.
        QCOMPARE(countNear(erased.image, textArea(erased, at), blue, 90), 0);
        QVERIFY(shareOfPathIn(erased, m_pageTwoStroke, red) < 0.2);
        // Only the drawings may go; the page beneath has to stay.
        verifyPageDrawn(erased);
    }
}

void TestClassBoard::toolWindows_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    // Qt Test stores plain string literals in a QString column as QString, so QFETCH reads them
    // like the other rows.
    QTest::newRow("teacher's camera button") << "teacher"
                                             << "ClassWidgetSetting/btnCamera"
                                             << "DeviceSettingInClassWidget";
    QTest::newRow("student's speaker button") << "student"
                                              << "ClassWidgetSetting/btnAudio"
                                              << "DeviceSettingInClassWidget";
    QTest::newRow("teacher's helpdesk button") << "teacher"
                                               << "btnHelpdesk"
                                               << "WidgetHelpdeskTeacher";
}

void TestClassBoard::toolWindows()
{
    QFETCH(QString, role);
    QFETCH(QString, button);
    QFETCH(QString, window);
    // The one answer holds all that is checked below, the closing of the window included. An empty
    // answer fails at the first check, that of the class.
    const QJsonObject opened
        = member(role)->ask(QStringLiteral("popup ") + button).value(QStringLiteral("detail")).toObject();
    // Kept in a variable because the checks below use its bytes for their messages.
    const QByteArray detail = QJsonDocument(opened).toJson(QJsonDocument::Compact);
    QVERIFY2(opened.value(QStringLiteral("class")).toString() == window, detail.constData());
    const QString title = opened.value(QStringLiteral("title")).toString();
    // "Form" is the title Qt Designer gives a new widget, so it means that nobody set a real one.
    QVERIFY2(!title.isEmpty() && title != QLatin1String("Form"), detail.constData());
    QVERIFY2(opened.value(QStringLiteral("centreOverClass")).toBool(), detail.constData());
    QVERIFY2(opened.value(QStringLiteral("clippedTexts")).toArray().isEmpty(), detail.constData());
    // The close button shows its picture, not an empty square, and closes the window.
    QVERIFY2(opened.value(QStringLiteral("closePlainShare")).toDouble() < 0.85, detail.constData());
    QVERIFY2(opened.value(QStringLiteral("closedByButton")).toBool(), detail.constData());
}

void TestClassBoard::chatPanels()
{
    const QJsonObject fromStudent = m_student->ask(QStringLiteral("chat 0")).value(QStringLiteral("detail")).toObject();
    // The default of -1 makes an answer without the count fail instead of passing as 0 clipped
    // buttons.
    QVERIFY2(fromStudent.value(QStringLiteral("clippedRadios")).toInt(-1) == 0,
        QJsonDocument(fromStudent).toJson().constData());
    const QJsonObject fromTeacher = m_teacher->ask(QStringLiteral("chat 0")).value(QStringLiteral("detail")).toObject();
    QVERIFY2(fromTeacher.value(QStringLiteral("clippedRadios")).toInt(-1) == 0,
        QJsonDocument(fromTeacher).toJson().constData());
    // The rows stand over the board and leave the teacher's tips panel and its buttons free.
    for (Member *m : {m_teacher.get(), m_student.get()}) {
        const QJsonObject shown = m->awaitState(QStringLiteral("chat-rows"),
            [](const QJsonObject &s) { return !s.value(QStringLiteral("chatRows")).toArray().isEmpty(); });
        // Checked again on the returned state: without any rows, the check for covered buttons
        // below would prove nothing.
        QVERIFY(!shown.value(QStringLiteral("chatRows")).toArray().isEmpty());
        QVERIFY2(shown.value(QStringLiteral("buttonsUnderChat")).toArray().isEmpty(),
            QJsonDocument(shown.value(QStringLiteral("buttonsUnderChat")).toArray())
                .toJson(QJsonDocument::Compact)
                .constData());
    }
    // These pictures are for a person to look at; nothing here checks them.
    m_teacher->ask(QStringLiteral("grabwindow teacher-chat-rows"));
    m_student->ask(QStringLiteral("grabwindow student-chat-rows"));
}

void TestClassBoard::awardMode()
{
    QCOMPARE(m_teacher->ask(QStringLiteral("mode award"))
                 .value(QStringLiteral("detail"))
                 .toObject()
                 .value(QStringLiteral("mode"))
                 .toInt(),
        1);
    // Loaded before the mode is switched back; the checks below work on this copy.
    const QImage window(m_teacher->ask(QStringLiteral("grabwindow teacher-award-mode"))
                            .value(QStringLiteral("detail"))
                            .toObject()
                            .value(QStringLiteral("file"))
                            .toString());
    // Back to class mode before the first check on the picture, because a failing check leaves the
    // step and would otherwise leave the teacher in award mode for the next ones.
    m_teacher->ask(QStringLiteral("mode class"));
    QVERIFY(!window.isNull());
    // The render surface around the teacher's tile keeps its placeholder green to itself: no block of it
    // shows over the tile (video frames are gradients, never a flat block).
    const QImage flat = window.convertToFormat(QImage::Format_RGB32);
    const QRgb green = qRgb(0, 255, 0);
    // Blocks of 24 pixels are tried every 8 pixels and sampled every 4, which is 6x6 = 36 points
    // each. A flat green square of 31 pixels holds at least one whole block of this grid wherever
    // it lies.
    constexpr int kBlock = 24;
    for (int y = 0; y + kBlock <= flat.height(); y += 8) {
        for (int x = 0; x + kBlock <= flat.width(); x += 8) {
            // The first sample of another colour clears this and ends both loops, so most blocks
            // cost very few reads.
            bool solid = true;
            for (int dy = 0; dy < kBlock && solid; dy += 4) {
                for (int dx = 0; dx < kBlock && solid; dx += 4)
                    solid = flat.pixel(x + dx, y + dy) == green;
            }
            QVERIFY2(!solid, qPrintable(QStringLiteral("a flat green block at %1,%2").arg(x).arg(y)));
        }
    }
}

void TestClassBoard::portraitPage_data()
{
    pageFillsTheBoard_data();
}

void TestClassBoard::portraitPage()
{
    // Page 3 is the lesson's portrait page: it fits by its height, whole, at every window size.
    QFETCH(QString, role);
    Member *m = member(role);
    // The teacher turns the pages for both rows, and its state is asked for before each turn:
    // coming from page 2 it turns once, and in the second row, already on page 3, not at all. The
    // limit of 3 ends the loop if the page doesn't move.
    for (int turns = 0; turns < 3
         && pageOf(m_teacher->ask(QStringLiteral("state before-portrait")).value(QStringLiteral("detail")).toObject())
             < 3;
         ++turns)
        m_teacher->ask(QStringLiteral("nextpage"));
    // Waits for the member under test, which in the student's row follows the teacher's turn.
    m->awaitState(QStringLiteral("page-3"), [](const QJsonObject &s) { return pageOf(s) == 3; });
    // As the turn shows it, then at each size.
    for (const QString &size : {QString(), QStringLiteral("normal"), QStringLiteral("max"), QStringLiteral("normal")}) {
        // The empty size leaves the window as the steps before left it, so the first picture shows
        // the page turn alone.
        if (!size.isEmpty())
            m->ask(QStringLiteral("window ") + size);
        const QString name = role + QStringLiteral("-portrait-") + (size.isEmpty() ? QStringLiteral("turned") : size);
        m->ask(QStringLiteral("grabwindow ") + name + QStringLiteral("-window"));
        const BoardShot shot = grab(m, name);
        QCOMPARE(shot.pageNumber, 3);
        QVERIFY2(shot.page.height() > shot.page.width(), qPrintable(name));
        // Stricter than verifyPagePlaced, which would also accept a page that fits by its width.
        QVERIFY2(std::abs(shot.page.height() - shot.board.height()) <= 1, qPrintable(name));
        verifyPagePlaced(shot);
        verifyPageDrawn(shot);
    }
}

void TestClassBoard::classVideo()
{
    // The teacher's first play of a class video runs on past its first seconds on a real display, and
    // both players lie where a person sees them: the teacher's whole on the screen, the student's over
    // its class window.
    const auto videoOf = [](const QJsonObject &s) { return s.value(QStringLiteral("video")).toObject(); };
    // Reads "x,y,width,height": "10,20,640,360" becomes a rectangle of 640x360 at 10,20. Anything
    // without exactly four parts gives a null rectangle, which QRect::contains() refuses, so a
    // missing geometry fails the checks below.
    const auto rectOf = [](const QJsonValue &v) {
        const QStringList parts = v.toString().split(QLatin1Char(','));
        return parts.size() == 4 ? QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt())
                                 : QRect();
    };
    const QJsonObject opened = m_teacher->ask(QStringLiteral("video 0")).value(QStringLiteral("detail")).toObject();
    QVERIFY2(opened.value(QStringLiteral("playerOpen")).toBool(), qPrintable(QJsonDocument(opened).toJson()));
    // An error ends the wait as well, so a broken video is reported at once and not after the full
    // waiting time.
    const auto playedOn = [&](const QJsonObject &s) {
        return videoOf(s).value(QStringLiteral("position")).toDouble() >= 4000
            || !videoOf(s).value(QStringLiteral("errors")).toArray().isEmpty();
    };
    const QJsonObject teacher = videoOf(m_teacher->awaitState(QStringLiteral("video-played-on"), playedOn));
    // Errors come before the position, so that a failure shows their text and not just a video
    // that stopped early.
    QCOMPARE(strings(teacher.value(QStringLiteral("errors"))), QStringList());
    // Needed after the wait, because that can end without the position having been reached.
    QVERIFY2(teacher.value(QStringLiteral("position")).toDouble() >= 4000, qPrintable(QJsonDocument(teacher).toJson()));
    // Still running at this point, so it has not stopped right after reaching the position.
    QVERIFY(teacher.value(QStringLiteral("playing")).toBool());
    const QRect screen = rectOf(teacher.value(QStringLiteral("screen")));
    QVERIFY2(screen.contains(rectOf(teacher.value(QStringLiteral("geometry")))),
        qPrintable(QJsonDocument(teacher).toJson()));

    const auto studentOpen
        = [&](const QJsonObject &s) { return videoOf(s).value(QStringLiteral("playerOpen")).toBool(); };
    // The student gets no command of its own; its player has to open because the teacher's did.
    const QJsonObject student = videoOf(m_student->awaitState(QStringLiteral("video-open"), studentOpen));
    QVERIFY(student.value(QStringLiteral("playerOpen")).toBool());
    QVERIFY2(rectOf(student.value(QStringLiteral("classWindow")))
                 .contains(rectOf(student.value(QStringLiteral("geometry")))),
        qPrintable(QJsonDocument(student).toJson()));

    // Closing at the teacher's end has to close the student's player too, which the last wait
    // looks for.
    m_teacher->ask(QStringLiteral("videoclose"));
    // The default of true treats a state without the field as still open, so the wait doesn't end
    // on an answer that says nothing about the player.
    m_student->awaitState(QStringLiteral("video-closed"),
        [&](const QJsonObject &s) { return !videoOf(s).value(QStringLiteral("playerOpen")).toBool(true); });
}

PELTO_QTEST_MAIN(TestClassBoard)
#include "tst_classboard.moc"
