// Draws the project's own award pictures: the evening landscape behind the award tiles, its twelve
// animated blocks in five frames (lamps pulse, flags wave, water ripples), and the small icons of the
// award widgets, and the praise show's pictures. Usage: awardpictures <resources/images folder>;
// the pictures installed beside the program go to <resources/images>/../program.
#include "GiftPictures.h"
#include "PraisePictures.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

constexpr int kWidth = 4517;
constexpr int kHeight = 3000;
constexpr int kBlock = 240;
// The x of a place is the middle of its block and the y is its top edge. They are pixels of the
// full landscape, so they have to be moved along when its size changes.
const QPoint kPlaces[12] = {{985, 692}, {1428, 616}, {1605, 359}, {1600, 907}, {2007, 458}, {2179, 754}, {2341, 545},
    {2686, 629}, {2941, 402}, {2991, 722}, {3473, 479}, {3474, 967}};

// Painted from back to front: the sky fills the whole picture first, which matters because a new
// QImage holds undefined pixels, then come the hills and the lake.
QImage landscape()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0.0, QColor(38, 44, 92));
    sky.setColorAt(0.45, QColor(118, 96, 160));
    sky.setColorAt(0.62, QColor(246, 170, 120));
    sky.setColorAt(1.0, QColor(40, 86, 120));
    p.fillRect(image.rect(), sky);
    // Hills in three layers.
    const QColor hills[3] = {QColor(74, 92, 138), QColor(58, 120, 104), QColor(46, 96, 70)};
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath path;
        // y grows downwards, so the later layers, at 1300, 1560 and 1820, lie lower and cover the
        // feet of the earlier ones.
        const int base = 1300 + layer * 260;
        path.moveTo(0, kHeight);
        // The 40 extra pixels carry the outline past the right edge: the last step is at 4520,
        // beyond the width of 4517. Without them it would stop at 4480 and slope straight down to
        // the corner.
        for (int x = 0; x <= kWidth + 40; x += 40)
            path.lineTo(x, base - 220 * qSin(x / (700.0 - layer * 140) + layer) - 90 * qSin(x / 230.0 + layer * 2));
        path.lineTo(kWidth, kHeight);
        p.fillPath(path, hills[layer]);
    }
    // The lake.
    QLinearGradient lake(0, 2250, 0, kHeight);
    lake.setColorAt(0, QColor(60, 130, 170));
    lake.setColorAt(1, QColor(24, 60, 96));
    // The lowest hill outline can reach 1820 + 220 + 90 = 2130, so the lake at 2250 covers only
    // the solid part of the hills.
    p.fillRect(QRect(0, 2250, kWidth, kHeight - 2250), lake);
    return image;
}

// One block: the background under it with a lamp, a flag and a ripple that change with the frame.
QImage block(const QImage &background, int frame, int index)
{
    const QPoint place = kPlaces[index];
    // Centred on x and hanging from y: place 0, at (985, 692), gives the square from (865, 692).
    // copy() makes pixels of its own, so the background stays clean for the other frames.
    QImage image = background.copy(place.x() - 120, place.y(), kBlock, kBlock);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double phase = frame / 4.0; // 0 .. 1
    // Lamp post with a glow that grows and warms.
    p.fillRect(QRect(60, 90, 8, 130), QColor(40, 40, 52));
    // The radius goes from 30 in frame 0 to 60 in frame 4. The ellipse below uses the same one, so
    // the glow has faded to nothing right at its edge.
    QRadialGradient glow(64, 84, 30 + 30 * phase);
    glow.setColorAt(0, QColor(255, 236, 140, 230));
    glow.setColorAt(1, QColor(255, 200, 80, 0));
    p.setBrush(glow);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(64, 84), 30 + 30 * phase, 30 + 30 * phase);
    p.setBrush(QColor(255, 240 - frame * 10, 150));
    p.drawEllipse(QPointF(64, 84), 10, 10);
    // Flag on a pole, its tip swinging with the frame.
    p.fillRect(QRect(160, 60, 6, 160), QColor(70, 50, 40));
    QPainterPath flag;
    flag.moveTo(166, 62);
    // Runs from -18 to 18 in steps of 9, with 0 in frame 2. The ends at the pole, (166, 62) and
    // (166, 104), do not use it and stay fixed, while the control points take it with opposite
    // signs and bend the cloth.
    const double wave = (frame - 2) * 9.0;
    flag.cubicTo(190, 50 + wave, 200, 80 - wave, 226, 70 + wave);
    flag.lineTo(226, 110 + wave);
    flag.cubicTo(200, 120 - wave, 190, 90 + wave, 166, 104);
    flag.closeSubpath();
    // The hue moves 30 degrees per block, so the twelve flags differ in colour, and a flag keeps
    // its colour through its five frames.
    p.fillPath(flag, QColor::fromHsv((index * 30) % 360, 200, 240));
    // Water ripples moving sideways.
    p.setPen(QPen(QColor(200, 230, 255, 200), 4));
    for (int r = 0; r < 3; ++r) {
        const int y = 200 + r * 12;
        // The modulo brings a ripple back to the left: frame 4 with r = 2 gives 176 % 160 = 16, so
        // x is 36. x stays below 180, which keeps the 50 pixel line inside the block.
        const int x = 20 + ((frame * 24 + r * 40) % 160);
        p.drawLine(x, y, x + 50, y);
    }
    return image;
}

// Clears the image before drawing, as its pixels start out undefined; whatever draw() leaves alone
// stays transparent.
QImage icon(int w, int h, const std::function<void(QPainter &)> &draw)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return image;
}

// Laid out on a grid of 20 units, with s pixels to the unit. The cuff ends at 6 and the hand
// starts at 7, so the two parts do not overlap and a gap stays visible between them.
QPainterPath thumb(double s)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(2 * s, 9 * s, 4 * s, 9 * s), s, s);
    path.moveTo(7 * s, 9 * s);
    path.lineTo(11 * s, 2 * s);
    path.cubicTo(13 * s, 1 * s, 14 * s, 4 * s, 13 * s, 8 * s);
    path.lineTo(17 * s, 8 * s);
    path.cubicTo(19 * s, 8 * s, 19 * s, 11 * s, 18 * s, 12 * s);
    path.lineTo(16 * s, 18 * s);
    path.lineTo(7 * s, 18 * s);
    path.closeSubpath();
    return path;
}

// Creates the missing folders first, since QImage::save() does not. A quality of -1 leaves the
// choice to the format's writer.
bool save(const QImage &image, const QString &path, const char *format, int quality = -1)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, format, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: awardpictures <resources/images folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QImage background = landscape();
    bool ok = save(background, out.filePath(QStringLiteral("background/background.jpg")), "JPG", 55);
    // Writes 60 files, from 0_0.jpg to 4_11.jpg, the frame first and the place second. The blocks
    // are cut from the picture in memory, so they do not inherit the losses of the JPG saved
    // above. The save stands to the left of && here and below, so one failure does not skip the
    // pictures that follow.
    for (int frame = 0; frame < 5; ++frame)
        for (int index = 0; index < 12; ++index)
            ok = save(block(background, frame, index),
                     out.filePath(QStringLiteral("background/background_blocks/%1_%2.jpg").arg(frame).arg(index)),
                     "JPG", 70)
                && ok;
    const auto praise
        = [](QColor colour) { return icon(20, 20, [colour](QPainter &p) { p.fillPath(thumb(1.0), colour); }); };
    ok = save(praise(QColor(0xf0, 0x96, 0x3c)), out.filePath(QStringLiteral("class/praise.png")), "PNG") && ok;
    // The same thumb, light: on a selected award tile's red strip and on a video tile's dark praise badge.
    ok = save(praise(QColor(0xff, 0xff, 0xff)), out.filePath(QStringLiteral("class/praise_light.png")), "PNG") && ok;
    ok = save(praise(QColor(0xff, 0xe1, 0x49)), out.filePath(QStringLiteral("class/praise_hover.png")), "PNG") && ok;
    ok = save(icon(34, 34,
                  [](QPainter &p) {
                      p.setBrush(QColor(0, 111, 133));
                      p.setPen(Qt::NoPen);
                      p.drawEllipse(0, 0, 34, 34);
                      p.setBrush(QColor(255, 214, 170));
                      p.drawEllipse(9, 6, 16, 16);
                      p.setBrush(QColor(250, 250, 250));
                      // Angles count in sixteenths of a degree: from 0 over 180 degrees is the
                      // upper half, so the shoulders span y 22 to 32 and end inside the 34 pixel
                      // icon.
                      p.drawChord(5, 22, 24, 20, 0, 180 * 16);
                  }),
             out.filePath(QStringLiteral("class/peltoboy.png")), "PNG")
        && ok;
    ok = save(icon(16, 16,
                  [](QPainter &p) {
                      p.setPen(QPen(QColor(102, 102, 102), 2, Qt::SolidLine, Qt::RoundCap));
                      p.drawLine(3, 3, 13, 13);
                      p.drawLine(13, 3, 3, 13);
                  }),
             out.filePath(QStringLiteral("class/alert_msg_detail_close.png")), "PNG")
        && ok;
    ok = save(icon(244, 56,
                  [](QPainter &p) {
                      p.setPen(Qt::NoPen);
                      p.setBrush(QColor(255, 255, 255, 235));
                      p.drawRoundedRect(QRectF(2, 2, 240, 44), 22, 22);
                      QPainterPath tail;
                      tail.moveTo(30, 44);
                      tail.lineTo(24, 55);
                      tail.lineTo(44, 44);
                      p.drawPath(tail);
                      p.setBrush(QColor(250, 190, 40));
                      // Starting at 180 degrees and turning another 180 gives the lower half, the
                      // bowl of the cup; the stem and the foot follow below it.
                      p.drawChord(QRectF(16, 8, 30, 30), 180 * 16, 180 * 16);
                      p.drawRect(QRectF(28, 30, 6, 6));
                      p.drawRoundedRect(QRectF(22, 36, 18, 5), 2, 2);
                      p.setBrush(QColor(240, 100, 80));
                      // The radii alternate between 8 and 6, at x 70, 104, 138, 172 and 206.
                      for (int i = 0; i < 5; ++i)
                          p.drawEllipse(QPointF(70 + i * 34, 24), 8 - i % 2 * 2, 8 - i % 2 * 2);
                  }),
             out.filePath(QStringLiteral("trophy/trophyTips0.png")), "PNG")
        && ok;
    ok = drawPraisePictures(out, QDir(out.filePath(QStringLiteral("../program")))) && ok;
    // Reads the large award pictures from the program folder, so whatever puts them there has to
    // have run before.
    ok = drawGiftPictures(out, QDir(out.filePath(QStringLiteral("../program")))) && ok;
    // 1 means that at least one picture failed, though the others were still tried; 2 is kept for
    // wrong arguments.
    return ok ? 0 : 1;
}
