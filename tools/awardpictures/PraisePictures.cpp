// The praise show's pictures: 72 frames of a turning, sparkling trophy, the fourteen flowers of the
// flower scatters, the stars and rope of the award decorations, the large award pictures, and the
// check boxes and default head of the trophy list.
#include "PraisePictures.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// Creates the target folder first, because QImage::save() does not make missing directories. A
// failed save is reported on stderr and returned as false, so the caller can go on with the other
// pictures.
bool write(const QImage &image, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Supplies the transparent, antialiased surface that the picture functions here draw on. The draw
// callback runs once, before canvas() returns, so what it captures need only live that long.
QImage canvas(int w, int h, const std::function<void(QPainter &)> &draw)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size alone holds uninitialised pixels, so without this fill, memory
    // garbage would show wherever nothing is drawn.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return image;
}

// Returns a closed star with its first tip straight up. Tips and notches alternate, so a star of 5
// points has 10 corners.
QPainterPath starPath(QPointF centre, double outer, double inner, int points = 5)
{
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        const double r = i % 2 ? inner : outer;
        // Steps by half a point, starting at -90 degrees, which is up because y grows downwards.
        // With 5 points, corner 1 is an inner one at -54 degrees, and the star runs clockwise.
        const double a = -M_PI / 2 + i * M_PI / points;
        const QPointF pt(centre.x() + r * qCos(a), centre.y() + r * qSin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// A gold cup drawn at a turn angle: its width follows the cosine, the lit side moves across.
QImage trophyFrame(int frame)
{
    return canvas(450, 386, [frame](QPainter &p) {
        // Each frame turns the cup by 5 degrees. Frame 72 would equal frame 0, so the sequence
        // loops without a jump; the 72 here has to match the frame count in drawPraisePictures().
        const double turn = frame * 2 * M_PI / 72;
        // The absolute cosine makes the back as wide as the front: 1.0 at frames 0 and 36. The
        // 0.35 floor keeps the cup from thinning to a line at frames 18 and 54, when it is edge
        // on.
        const double squeeze = 0.35 + 0.65 * qAbs(qCos(turn));
        const double cx = 225;
        // Glow behind the cup, pulsing.
        QRadialGradient glow(cx, 170, 170);
        // The alpha swings between 90 and 210, twice per turn. Its range has to stay within 0 to
        // 255, or the colour becomes invalid.
        glow.setColorAt(0, QColor(255, 236, 150, 150 + int(60 * qSin(turn * 2))));
        glow.setColorAt(1, QColor(255, 236, 150, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(cx, 170), 170, 170);

        QLinearGradient gold(cx - 110 * squeeze, 0, cx + 110 * squeeze, 0);
        // The highlight sits in the middle at frame 0, near the right edge (0.95) at frame 18 and
        // near the left edge (0.05) at frame 54.
        const double light = 0.5 + 0.45 * qSin(turn);
        gold.setColorAt(0, QColor(176, 118, 20));
        // The bounds keep this stop off positions 0 and 1, where it would share a place with the
        // dark edge colours.
        gold.setColorAt(qBound(0.05, light, 0.95), QColor(255, 232, 120));
        gold.setColorAt(1, QColor(160, 104, 16));
        p.setBrush(gold);
        // Cup.
        QPainterPath cup;
        cup.moveTo(cx - 100 * squeeze, 70);
        cup.lineTo(cx + 100 * squeeze, 70);
        cup.cubicTo(cx + 100 * squeeze, 190, cx + 40 * squeeze, 230, cx + 18 * squeeze, 240);
        cup.lineTo(cx - 18 * squeeze, 240);
        cup.cubicTo(cx - 40 * squeeze, 230, cx - 100 * squeeze, 190, cx - 100 * squeeze, 70);
        p.drawPath(cup);
        // Handles.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(214, 160, 40), 12 * squeeze + 2));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This
        // arc runs from the top through the left side to the bottom, and the next one from the
        // bottom through the right side to the top.
        p.drawArc(QRectF(cx - 150 * squeeze, 90, 70 * squeeze, 80), 90 * 16, 180 * 16);
        p.drawArc(QRectF(cx + 80 * squeeze, 90, 70 * squeeze, 80), -90 * 16, 180 * 16);
        // Stem and base.
        p.setPen(Qt::NoPen);
        p.setBrush(gold);
        p.drawRect(QRectF(cx - 14 * squeeze, 240, 28 * squeeze, 50));
        p.drawRoundedRect(QRectF(cx - 70 * squeeze, 290, 140 * squeeze, 26), 6, 6);
        p.setBrush(QColor(120, 70, 40));
        p.drawRoundedRect(QRectF(cx - 90 * squeeze, 316, 180 * squeeze, 40), 8, 8);
        // A star on the cup's face, seen only while it faces the viewer.
        if (qCos(turn) > 0.2) {
            // The cosine also serves as opacity, so the star fades as the cup turns away: 255 at
            // frame 0, 65 at frame 15, and no star from frame 16 to 56. The condition above also
            // keeps the alpha from going negative.
            p.setBrush(QColor(255, 250, 220, int(255 * qCos(turn))));
            p.drawPath(starPath(QPointF(cx + 30 * qSin(turn), 140), 32 * squeeze, 14 * squeeze));
        }
        // Sparkles, each lit for part of the turn.
        const QPointF places[6] = {{70, 60}, {380, 80}, {60, 250}, {390, 240}, {150, 30}, {310, 330}};
        for (int i = 0; i < 6; ++i) {
            // Each sparkle flashes three times per turn, and the 1.1 radian offset spreads the
            // flashes out. The factor must stay a whole number for the loop to close. At frame 0
            // only places 1 and 2 are lit; the other sines are zero or negative and are skipped.
            const double phase = qSin(turn * 3 + i * 1.1);
            if (phase <= 0)
                continue;
            p.setBrush(QColor(255, 255, 240, int(230 * phase)));
            // The outer radius grows from 4 to 20 with the phase while the inner one stays 4, so a
            // sparkle starts as a small dot and stretches into a four-pointed star.
            p.drawPath(starPath(places[i], 16 * phase + 4, 4, 4));
        }
    });
}

// The index, counted from 0, picks both shape and colour. Indexes 0, 3, 6, 9 and 12 become strips
// and the others blossoms; the seven colours repeat from index 7. All measures are fractions of w
// and h, so a shape stretches to any size.
QImage flower(int index, int w, int h)
{
    static const QColor colours[] = {QColor(240, 100, 80), QColor(250, 190, 40), QColor(90, 180, 230),
        QColor(140, 200, 90), QColor(230, 120, 200), QColor(255, 150, 60), QColor(130, 110, 230)};
    const QColor colour = colours[index % 7];
    return canvas(w, h, [=](QPainter &p) {
        p.setPen(Qt::NoPen);
        if (index % 3 == 0) {
            // A paper strip, curled.
            QPainterPath strip;
            strip.moveTo(0, h * 0.3);
            // The control points lie above and below the picture to bend the strip into an S;
            // whatever passes the edge is clipped.
            strip.cubicTo(w * 0.4, -h * 0.2, w * 0.6, h * 1.2, w, h * 0.7);
            strip.lineTo(w, h);
            strip.cubicTo(w * 0.6, h * 1.4, w * 0.4, 0, 0, h * 0.6);
            strip.closeSubpath();
            p.setBrush(colour);
            p.drawPath(strip);
            return;
        }
        // A blossom of five petals with a bright centre.
        const QPointF centre(w / 2.0, h / 2.0);
        // A petal's centre lies one radius from the middle and the petal reaches one radius
        // further, so the blossom spans at most the full picture: for 28 by 41, 7 + 7 = 14 across,
        // half the width.
        const double rx = w / 4.0, ry = h / 4.0;
        p.setBrush(colour);
        for (int i = 0; i < 5; ++i) {
            // Adding the index as radians turns each blossom differently, so those of the same
            // size do not look alike.
            const double a = i * 2 * M_PI / 5 + index;
            p.drawEllipse(QPointF(centre.x() + rx * qCos(a), centre.y() + ry * qSin(a)), rx, ry);
        }
        p.setBrush(QColor(255, 240, 170));
        p.drawEllipse(centre, rx * 0.7, ry * 0.7);
    });
}

QImage star(int size, QColor colour)
{
    return canvas(size, size, [=](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // One pixel is left free at the tips so that their smoothed edges are not cut off. A size
        // of 36 gives an outer radius of 17 and an inner one of 7.2.
        p.drawPath(starPath(QPointF(size / 2.0, size / 2.0), size / 2.0 - 1, size / 5.0));
    });
}

QImage rope()
{
    return canvas(214, 120, [](QPainter &p) {
        p.setPen(QPen(QColor(220, 60, 60), 10, Qt::SolidLine, Qt::RoundCap));
        QPainterPath band;
        band.moveTo(10, 10);
        // The curve sags to y = 85 at its middle, three quarters of the way to the control points,
        // so the 10 pixel pen stays inside the height of 120.
        band.cubicTo(60, 110, 154, 110, 204, 10);
        p.drawPath(band);
        p.setPen(QPen(QColor(255, 220, 120), 3, Qt::DotLine, Qt::RoundCap));
        p.drawPath(band);
    });
}

// The large award pictures, one simple emblem each on a soft disc.
QImage award(const QString &name)
{
    // An unmatched name raises no error: it falls through to the last branch and gets the trophy,
    // which is how "trophy" itself is drawn.
    return canvas(320, 320, [name](QPainter &p) {
        QRadialGradient disc(160, 160, 150);
        disc.setColorAt(0, QColor(255, 248, 220));
        disc.setColorAt(1, QColor(255, 210, 120, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(QPointF(160, 160), 150, 150);
        const QColor gold(245, 190, 40), red(235, 80, 70), blue(80, 150, 230), green(100, 190, 90);
        if (name == QLatin1String("crown")) {
            QPainterPath c;
            c.moveTo(60, 230);
            c.lineTo(50, 100);
            c.lineTo(110, 160);
            c.lineTo(160, 80);
            c.lineTo(210, 160);
            c.lineTo(270, 100);
            c.lineTo(260, 230);
            c.closeSubpath();
            p.setBrush(gold);
            p.drawPath(c);
            p.setBrush(red);
            p.drawEllipse(QPointF(160, 190), 16, 16);
        } else if (name == QLatin1String("medal")) {
            p.setBrush(red);
            p.drawPolygon(QPolygonF({{110, 40}, {150, 40}, {180, 150}, {140, 150}}));
            p.setBrush(blue);
            // Both ribbons end on the same edge, from x = 140 to 180 at y = 150. The gold disc is
            // drawn afterwards and hides the crossing.
            p.drawPolygon(QPolygonF({{210, 40}, {170, 40}, {140, 150}, {180, 150}}));
            p.setBrush(gold);
            p.drawEllipse(QPointF(160, 200), 70, 70);
            p.setBrush(QColor(255, 240, 180));
            p.drawPath(starPath(QPointF(160, 200), 40, 17));
        } else if (name == QLatin1String("flower") || name == QLatin1String("freshflower")) {
            const QColor petal = name == QLatin1String("flower") ? red : QColor(240, 120, 190);
            p.setPen(QPen(green, 10));
            // The stem is drawn before the petals so that they cover its upper end. The pen must
            // be cleared again afterwards, or the petals would get green outlines.
            p.drawLine(160, 170, 160, 290);
            p.setPen(Qt::NoPen);
            p.setBrush(petal);
            for (int i = 0; i < 6; ++i)
                p.drawEllipse(QPointF(160 + 50 * qCos(i * M_PI / 3), 130 + 50 * qSin(i * M_PI / 3)), 36, 36);
            p.setBrush(gold);
            p.drawEllipse(QPointF(160, 130), 32, 32);
        } else if (name == QLatin1String("doll")) {
            p.setBrush(QColor(200, 140, 90));
            p.drawEllipse(QPointF(160, 200), 80, 80);
            p.drawEllipse(QPointF(160, 110), 60, 60);
            p.drawEllipse(QPointF(110, 60), 24, 24);
            p.drawEllipse(QPointF(210, 60), 24, 24);
            p.setBrush(Qt::black);
            p.drawEllipse(QPointF(140, 105), 7, 7);
            p.drawEllipse(QPointF(180, 105), 7, 7);
        } else if (name == QLatin1String("car")) {
            p.setBrush(red);
            p.drawRoundedRect(QRectF(40, 150, 240, 70), 20, 20);
            p.drawRoundedRect(QRectF(90, 100, 130, 70), 24, 24);
            p.setBrush(QColor(60, 60, 70));
            p.drawEllipse(QPointF(95, 225), 28, 28);
            p.drawEllipse(QPointF(225, 225), 28, 28);
        } else if (name == QLatin1String("ball")) {
            p.setBrush(blue);
            p.drawEllipse(QPointF(160, 170), 110, 110);
            p.setBrush(QColor(255, 255, 255));
            p.drawEllipse(QPointF(160, 170), 110, 36);
        } else if (name == QLatin1String("aircraft")) {
            p.setBrush(blue);
            p.drawRoundedRect(QRectF(40, 145, 240, 40), 20, 20);
            p.drawPolygon(QPolygonF({{140, 150}, {200, 150}, {150, 60}, {120, 60}}));
            p.drawPolygon(QPolygonF({{140, 180}, {200, 180}, {150, 270}, {120, 270}}));
            p.drawPolygon(QPolygonF({{50, 150}, {80, 150}, {60, 100}}));
        } else if (name == QLatin1String("diamonds")) {
            p.setBrush(QColor(120, 210, 240));
            p.drawPolygon(QPolygonF({{160, 270}, {60, 140}, {100, 80}, {220, 80}, {260, 140}}));
            p.setBrush(QColor(200, 240, 255));
            p.drawPolygon(QPolygonF({{160, 270}, {120, 140}, {200, 140}}));
        } else {
            // Frame 0 faces the viewer, with its star at full strength. The target rectangle
            // scales 450 by 386 down by about 0.62 in both directions, so the cup keeps its
            // proportions.
            p.drawImage(QRectF(20, 30, 280, 240), trophyFrame(0));
        }
    });
}

} // namespace

bool drawPraisePictures(const QDir &images, const QDir &program)
{
    // Every write() call stands to the left of "&& ok", so it runs even after an earlier failure.
    // One bad path therefore costs only its own picture, and the result is true only when all were
    // saved.
    bool ok = true;
    for (int frame = 0; frame < 72; ++frame)
        ok = write(trophyFrame(frame), images.filePath(QStringLiteral("trophy/trophy_%1.png").arg(frame))) && ok;
    // The sizes of the flower tables: each picture is exactly its entry's size.
    const QSize flowers[14] = {{18, 10}, {28, 41}, {28, 41}, {11, 39}, {18, 60}, {42, 47}, {64, 71}, {29, 16}, {36, 18},
        {21, 21}, {33, 32}, {34, 33}, {22, 21}, {41, 39}};
    for (int i = 0; i < 14; ++i)
        ok = write(flower(i, flowers[i].width(), flowers[i].height()),
                 images.filePath(QStringLiteral("class/flower%1.png").arg(i + 1)))
            && ok;
    ok = write(canvas(24, 24,
                   [](QPainter &p) {
                       p.setPen(QPen(QColor(180, 180, 180), 2));
                       p.setBrush(Qt::white);
                       // The 2 pixel pen straddles the rectangle's edge, so the box covers 1 to
                       // 23, the same area as the checked box, which is filled without a pen. The
                       // box does not change size when toggled.
                       p.drawRoundedRect(QRectF(2, 2, 20, 20), 5, 5);
                   }),
             images.filePath(QStringLiteral("button/checkbox_uncheck.png")))
        && ok;
    ok = write(canvas(24, 24,
                   [](QPainter &p) {
                       p.setPen(Qt::NoPen);
                       p.setBrush(QColor(239, 100, 79));
                       p.drawRoundedRect(QRectF(1, 1, 22, 22), 5, 5);
                       p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                       p.drawPolyline(QPolygonF({{6, 12}, {10, 16}, {18, 7}}));
                   }),
             images.filePath(QStringLiteral("button/checkbox_check.png")))
        && ok;
    ok = write(canvas(42, 42,
                   [](QPainter &p) {
                       p.setPen(Qt::NoPen);
                       p.setBrush(QColor(200, 210, 220));
                       p.drawEllipse(0, 0, 42, 42);
                       p.setBrush(QColor(245, 245, 250));
                       p.drawEllipse(13, 8, 16, 16);
                       // The chord from 0 to 180 degrees fills just the upper half of its ellipse,
                       // which gives the shoulders below the head.
                       p.drawChord(7, 26, 28, 22, 0, 180 * 16);
                   }),
             images.filePath(QStringLiteral("class/default_chathead.png")))
        && ok;
    ok = write(star(36, QColor(255, 214, 60)), program.filePath(QStringLiteral("star1.png"))) && ok;
    ok = write(star(26, QColor(255, 245, 160)), program.filePath(QStringLiteral("star2.png"))) && ok;
    ok = write(rope(), program.filePath(QStringLiteral("rope.png"))) && ok;
    // A name added here needs its own branch in award(), or a trophy is saved under that name.
    for (const char *name :
        {"crown", "medal", "flower", "doll", "car", "ball", "aircraft", "diamonds", "trophy", "freshflower"})
        ok = write(award(QLatin1String(name)), program.filePath(QStringLiteral("%1_big.png").arg(QLatin1String(name))))
            && ok;
    return ok;
}
