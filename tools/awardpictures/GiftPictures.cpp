// The gift bar of the teacher's award mode: one round button picture per award look, normal and hover,
// made from the large award pictures; the more-gifts button in its three states; and the project's
// own gifts, named by their award ids from 11 on.
#include "GiftPictures.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// Creates the folder if needed and reports a failure by name, so the caller can go on with the
// next picture and only has to remember the result.
bool store(const QImage &image, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Smooth scaling is switched on for button(), which shrinks a large picture to 30 pixels.
QImage canvas(int w, int h, const std::function<void(QPainter &)> &draw)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    draw(p);
    return image;
}

QImage button(const QImage &emblem, bool hover)
{
    // Capturing by reference is fine because canvas() calls the function before it returns. The
    // hover ring is 3 wide and reaches 1.5 pixels beyond the circle, to 43.5, so it still fits
    // into the 44.
    return canvas(44, 44, [&](QPainter &p) {
        p.setPen(hover ? QPen(QColor(255, 200, 60), 3) : QPen(QColor(120, 120, 120), 2));
        p.setBrush(hover ? QColor(100, 96, 90) : QColor(80, 80, 80));
        p.drawEllipse(QRectF(2, 2, 40, 40));
        p.drawImage(QRectF(7, 7, 30, 30), emblem);
    });
}

// One picture holds the three states below each other in strips of 46 pixels, which makes the
// height of 138. Whoever shows it has to cut out the strip, so the step and the height change
// together.
QImage moreGifts()
{
    return canvas(44, 138, [](QPainter &p) {
        const QColor fills[3] = {QColor(80, 80, 80), QColor(110, 104, 96), QColor(240, 100, 80)};
        for (int state = 0; state < 3; ++state) {
            const double top = state * 46;
            p.setPen(Qt::NoPen);
            p.setBrush(fills[state]);
            p.drawEllipse(QRectF(2, top + 2, 40, 40));
            p.setBrush(Qt::white);
            for (int dot = 0; dot < 3; ++dot)
                p.drawEllipse(QPointF(13 + dot * 9, top + 22), 3, 3);
        }
    });
}

QImage gift(int id)
{
    return canvas(160, 160, [id](QPainter &p) {
        p.setPen(Qt::NoPen);
        switch (id) {
        case 11: // a wrapped box
            p.setBrush(QColor(90, 170, 230));
            p.drawRoundedRect(QRectF(30, 60, 100, 80), 8, 8);
            p.setBrush(QColor(240, 90, 90));
            p.drawRect(QRectF(72, 60, 16, 80));
            p.drawRect(QRectF(24, 52, 112, 18));
            p.drawEllipse(QRectF(50, 24, 30, 30));
            p.drawEllipse(QRectF(80, 24, 30, 30));
            break;
        case 12: // a balloon
            p.setPen(QPen(QColor(120, 120, 120), 3));
            // Drawn before the balloon, whose lower end at 114 covers the start of the string at
            // 110.
            p.drawLine(80, 110, 86, 156);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(240, 80, 140));
            p.drawEllipse(QRectF(36, 10, 88, 104));
            p.setBrush(QColor(255, 200, 220));
            p.drawEllipse(QRectF(54, 28, 18, 26));
            break;
        case 13: { // a star
            QPainterPath star;
            // Ten corners, 36 degrees apart, alternate between the radii 70 and 30. The first
            // angle points straight up, as y grows downwards, and puts the first tip at (80, 14).
            for (int i = 0; i < 10; ++i) {
                const double r = i % 2 == 0 ? 70 : 30;
                const double a = -M_PI / 2 + i * M_PI / 5;
                const QPointF point(80 + r * qCos(a), 84 + r * qSin(a));
                if (i == 0)
                    star.moveTo(point);
                else
                    star.lineTo(point);
            }
            star.closeSubpath();
            p.setBrush(QColor(255, 200, 40));
            p.drawPath(star);
            break;
        }
        // Reached by 14, and by any other id without a case of its own: raising the last id in
        // drawGiftPictures() alone would draw a second ice cream.
        default: // an ice cream
            p.setBrush(QColor(220, 160, 90));
            p.drawPolygon(QPolygonF({{50, 76}, {110, 76}, {80, 154}}));
            p.setBrush(QColor(250, 230, 240));
            p.drawEllipse(QRectF(40, 20, 80, 70));
            p.setBrush(QColor(200, 60, 60));
            p.drawEllipse(QRectF(72, 8, 16, 16));
            break;
        }
    });
}

} // namespace

// Needs the large award pictures in the program folder before it is called. Returns false if one
// of them is missing or a file cannot be written, but still makes the rest.
bool drawGiftPictures(const QDir &images, const QDir &program)
{
    // Button look → the large award picture it shows.
    const char *const looks[][2] = {{"crown", "crown"}, {"medal", "medal"}, {"car", "car"}, {"aircraft", "aircraft"},
        {"arovane", "ball"}, {"diamonds", "diamonds"}, {"Transformers", "flower"}, {"trophy", "trophy"},
        {"doll", "doll"}, {"flower", "freshflower"}};
    bool ok = true;
    for (const auto &look : looks) {
        // The two names of a look can differ: "arovane" reads ball_big.png and writes arovane.png
        // and arovane_hover.png.
        const QImage emblem(program.filePath(QStringLiteral("%1_big.png").arg(QLatin1String(look[1]))));
        // Null for a missing file as well as for one that cannot be decoded. The look is skipped,
        // so a button without its emblem is not written.
        if (emblem.isNull()) {
            std::fprintf(stderr, "missing %s_big.png\n", look[1]);
            ok = false;
            continue;
        }
        const QString name = QLatin1String(look[0]);
        ok = store(button(emblem, false), images.filePath(QStringLiteral("background/%1.png").arg(name))) && ok;
        ok = store(button(emblem, true), images.filePath(QStringLiteral("background/%1_hover.png").arg(name))) && ok;
    }
    ok = store(moreGifts(), images.filePath(QStringLiteral("class/icon_teaching_moregift.png"))) && ok;
    for (int id = 11; id <= 14; ++id)
        ok = store(gift(id), program.filePath(QStringLiteral("gift/%1.png").arg(id))) && ok;
    return ok;
}
