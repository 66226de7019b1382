// Draws the project's own pictures of the window frames that carry words: the title bar's logos and
// help buttons, the login window's day and night backgrounds, the registration and reset dialogs'
// backgrounds, the registration's completed page by day and night, the about page's mark, the teacher
// login's picture, the learning material window's headings and badges, the make-up notice, the
// micro class button while it is being made, the device check's step tabs (with the step
// icons they share with the check's header) and the settings panel's first view. Words need a font, so these are drawn
// with Qt rather than by the scripts. Usage: framepictures <resources/images folder>.
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

const QString kName = QStringLiteral("Pelto");

QImage draw(int width, int height, const std::function<void(QPainter &)> &paint)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter);
    return image;
}

bool save(const QImage &image, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

QFont font(const QString &family, int pixels, bool bold)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont latin(int pixels, bool bold = true)
{
    return font(QStringLiteral("DejaVu Sans"), pixels, bold);
}

QFont chinese(int pixels)
{
    return font(QStringLiteral("WenQuanYi Micro Hei"), pixels, false);
}

// The round face of the mark: a rounded square with two eyes and a smile.
void mark(QPainter &p, const QRectF &box, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(box, box.width() / 4, box.width() / 4);
    const qreal u = box.width() / 24;
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(box.left() + 8 * u, box.top() + 10 * u), 2.6 * u, 2.6 * u);
    p.drawEllipse(QPointF(box.left() + 16 * u, box.top() + 10 * u), 2.6 * u, 2.6 * u);
    p.setPen(QPen(Qt::white, 2 * u, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(box.left() + 7 * u, box.top() + 11 * u, 10 * u, 7 * u), 200 * 16, 140 * 16);
}

// The title bar's logo: the mark and the product's name, with the role's word in the teacher's.
void logo(QPainter &p, const QColor &colour, const QString &role)
{
    mark(p, QRectF(2, 3, 24, 24), colour);
    p.setFont(latin(18));
    p.setPen(QColor(0x4a, 0x4a, 0x4a));
    const QRectF nameBox(32, 0, 200, 30);
    p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, kName);
    if (role.isEmpty())
        return;
    const qreal nameWidth = p.fontMetrics().horizontalAdvance(kName);
    p.setFont(latin(15, false));
    p.setPen(colour);
    p.drawText(QRectF(32 + nameWidth + 8, 1, 200, 30), Qt::AlignLeft | Qt::AlignVCenter, role);
}

// Two 80 x 24 frames (normal, hover) of the help button: a question mark in a ring and the word.
void help(QPainter &p, const QColor &colour, const QColor &hover, const QFont &wordFont, const QString &word)
{
    for (int i = 0; i < 2; ++i) {
        const qreal x = i * 80;
        p.setPen(Qt::NoPen);
        p.setBrush(i == 0 ? colour : hover);
        p.drawRoundedRect(QRectF(x + 1, 1, 78, 22), 11, 11);
        p.setPen(QPen(Qt::white, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(x + 14, 12), 6.4, 6.4);
        p.setFont(latin(10));
        p.drawText(QRectF(x + 7.6, 5.6, 12.8, 12.8), Qt::AlignCenter, QStringLiteral("?"));
        p.setFont(wordFont);
        p.drawText(QRectF(x + 24, 0, 50, 24), Qt::AlignCenter, word);
    }
}

// The sky of the login and registration windows: day with sun and clouds, night with moon and stars,
// fading into white where the form sits.
void sky(QPainter &p, const QSizeF &size, bool day, qreal formTop)
{
    QLinearGradient fill(0, 0, 0, size.height());
    if (day) {
        fill.setColorAt(0, QColor(0x8f, 0xd3, 0xf7));
        fill.setColorAt(formTop / size.height() * 0.9, QColor(0xd8, 0xf1, 0xd0));
    } else {
        fill.setColorAt(0, QColor(0x1f, 0x2a, 0x5a));
        fill.setColorAt(formTop / size.height() * 0.9, QColor(0x3f, 0x81, 0x7e));
    }
    fill.setColorAt(std::min(1.0, formTop / size.height() + 0.04), Qt::white);
    fill.setColorAt(1, Qt::white);
    p.fillRect(QRectF(QPointF(0, 0), size), fill);

    const qreal w = size.width();
    if (day) {
        QRadialGradient glow(QPointF(w - 70, 56), 46);
        glow.setColorAt(0, QColor(255, 236, 140));
        glow.setColorAt(0.55, QColor(255, 214, 90));
        glow.setColorAt(1, QColor(255, 214, 90, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(w - 70, 56), 46, 46);
        p.setBrush(QColor(255, 255, 255, 230));
        for (const QPointF &c : {QPointF(70, 70), QPointF(w / 2 + 20, 40)}) {
            p.drawEllipse(c, 26, 16);
            p.drawEllipse(c + QPointF(22, 4), 20, 13);
            p.drawEllipse(c + QPointF(-22, 5), 18, 11);
        }
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 246, 200));
        QPainterPath moon;
        moon.addEllipse(QPointF(w - 70, 56), 26, 26);
        QPainterPath bite;
        bite.addEllipse(QPointF(w - 58, 48), 22, 22);
        p.drawPath(moon.subtracted(bite));
        p.setBrush(QColor(255, 255, 255, 210));
        // Scattered by a fixed sequence, so every drawing is the same.
        quint32 seed = 20261215;
        const auto next = [&seed](qreal span) {
            seed = seed * 1103515245u + 12345u;
            return span * ((seed >> 8) % 10000) / 10000.0;
        };
        for (int k = 0; k < 22; ++k) {
            const qreal x = 10 + next(w - 20);
            const qreal y = 8 + next(formTop * 0.55);
            p.drawEllipse(QPointF(x, y), 1.2 + (k % 3) * 0.5, 1.2 + (k % 3) * 0.5);
        }
    }
    // Rolling hills just above the form.
    p.setPen(Qt::NoPen);
    p.setBrush(day ? QColor(0x9c, 0xd6, 0x7a) : QColor(0x2e, 0x66, 0x63));
    QPainterPath hills;
    hills.moveTo(0, formTop - 18);
    hills.cubicTo(w * 0.25, formTop - 48, w * 0.45, formTop - 6, w * 0.6, formTop - 26);
    hills.cubicTo(w * 0.78, formTop - 46, w * 0.92, formTop - 20, w, formTop - 30);
    hills.lineTo(w, formTop + 10);
    hills.lineTo(0, formTop + 10);
    hills.closeSubpath();
    p.drawPath(hills);
}

// The login window's card: the sky, the mark and the name above the form.
void loginBackground(QPainter &p, const QSizeF &size, bool day, qreal formTop)
{
    sky(p, size, day, formTop);
    const qreal cx = size.width() / 2;
    mark(p, QRectF(cx - 30, formTop * 0.34 - 30, 60, 60), day ? QColor(0xf2, 0x99, 0x4a) : QColor(0xf2, 0xb0, 0x4a));
    p.setFont(latin(30));
    p.setPen(day ? QColor(0x61, 0x6d, 0x2c) : Qt::white);
    p.drawText(QRectF(0, formTop * 0.34 + 36, size.width(), 40), Qt::AlignHCenter | Qt::AlignTop, kName);
}

// The registration's done page, whole: the sky above, and a green tick with confetti where the
// page's empty picture box sits (298 x 140 from (47, 166)).
void registerCompleted(QPainter &p, const QSizeF &size, bool day)
{
    sky(p, size, day, 150);
    const QPointF c(size.width() / 2, 236);
    p.setPen(Qt::NoPen);
    const QColor confetti[] = {QColor(0xf2, 0x99, 0x4a), QColor(0x2f, 0x80, 0xed), QColor(0xeb, 0x57, 0x57),
        QColor(0xf2, 0xc9, 0x4c), QColor(0x9b, 0x51, 0xe0)};
    for (int k = 0; k < 18; ++k) {
        const qreal angle = k * 20.0 * M_PI / 180.0;
        const qreal r = 52 + (k % 3) * 7;
        p.setBrush(confetti[k % 5]);
        p.drawEllipse(c + QPointF(std::cos(angle) * r * 1.9, std::sin(angle) * r * 1.05), 3.4, 3.4);
    }
    p.setBrush(QColor(0x6f, 0xcf, 0x97));
    p.drawEllipse(c, 46, 46);
    p.setBrush(QColor(0x27, 0xae, 0x60));
    p.drawEllipse(c, 38, 38);
    p.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({c + QPointF(-18, 1), c + QPointF(-5, 14), c + QPointF(19, -12)}));
}

// The device check's step icons, white, in a box of size s centred on c.
void stepIcon(QPainter &p, const QString &kind, const QPointF &c, qreal s, const QColor &colour = Qt::white)
{
    p.save();
    p.setPen(QPen(colour, s * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (kind == QLatin1String("headphonesSpeakers")) {
        p.drawArc(QRectF(c.x() - s * 0.4, c.y() - s * 0.4, s * 0.8, s * 0.8), 0, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(c.x() - s * 0.46, c.y() - s * 0.02, s * 0.22, s * 0.4), s * 0.06, s * 0.06);
        p.drawRoundedRect(QRectF(c.x() + s * 0.24, c.y() - s * 0.02, s * 0.22, s * 0.4), s * 0.06, s * 0.06);
    } else if (kind == QLatin1String("microphone")) {
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(c.x() - s * 0.14, c.y() - s * 0.46, s * 0.28, s * 0.56), s * 0.14, s * 0.14);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(c.x() - s * 0.3, c.y() - s * 0.3, s * 0.6, s * 0.6), 180 * 16, 180 * 16);
        p.drawLine(QPointF(c.x(), c.y() + s * 0.3), QPointF(c.x(), c.y() + s * 0.46));
    } else if (kind == QLatin1String("camera")) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(c.x() - s * 0.46, c.y() - s * 0.26, s * 0.6, s * 0.52), s * 0.08, s * 0.08);
        p.drawPolygon(QPolygonF({QPointF(c.x() + s * 0.18, c.y()), QPointF(c.x() + s * 0.46, c.y() - s * 0.24),
            QPointF(c.x() + s * 0.46, c.y() + s * 0.24)}));
    } else {
        p.drawRoundedRect(QRectF(c.x() - s * 0.3, c.y() - s * 0.42, s * 0.6, s * 0.84), s * 0.06, s * 0.06);
        for (int k = 0; k < 3; ++k)
            p.drawLine(QPointF(c.x() - s * 0.14, c.y() - s * 0.18 + k * s * 0.2),
                QPointF(c.x() + s * 0.14, c.y() - s * 0.18 + k * s * 0.2));
    }
    p.restore();
}

// A step tab of the device check, 120 x 32: a pill with the step's icon and its word.
void stepTab(QPainter &p, const QString &kind, const QString &word, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1, 1, 118, 30), 15, 15);
    stepIcon(p, kind, QPointF(24, 16), 18);
    p.setPen(Qt::white);
    p.setFont(chinese(14));
    p.drawText(QRectF(38, 0, 76, 32), Qt::AlignCenter, word);
}

// The report step's picture: each device's icon and word above the place its verdict shows, on the
// white step card with its rule.
void reportPicture(QPainter &p, const QList<QPair<QString, QString>> &devices)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0, 0, 498, 201), 12, 12);
    p.fillRect(QRectF(0, 131, 498, 1), QColor(225, 225, 225));
    const QColor ink(0x46, 0x4b, 0x5a);
    for (int k = 0; k < devices.size(); ++k) {
        const qreal x = 96 + k * 150;
        stepIcon(p, devices.at(k).first, QPointF(x, 46), 40, ink);
        p.setPen(ink);
        p.setFont(chinese(15));
        p.drawText(QRectF(x - 60, 74, 120, 26), Qt::AlignCenter, devices.at(k).second);
    }
}

// The teacher login's picture above the form, 280 x 180 on the warm card: a teacher waving beside a
// small board with the first letters.
void teacherFigure(QPainter &p)
{
    const QColor ink(0x4a, 0x3b, 0x32);
    const QColor skin(0xf4, 0xd0, 0xb5);
    const QColor hair(0x8c, 0x5a, 0x3c);
    const QColor shirt(0x2f, 0x80, 0xed);
    // The board on its stand.
    p.setPen(QPen(QColor(0x9c, 0x6b, 0x43), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(60, 128), QPointF(48, 176));
    p.drawLine(QPointF(112, 128), QPointF(124, 176));
    p.setPen(QPen(QColor(0xc8, 0x8a, 0x55), 5));
    p.setBrush(QColor(0x2e, 0x6b, 0x50));
    p.drawRoundedRect(QRectF(14, 36, 144, 96), 8, 8);
    p.setFont(latin(30));
    p.setPen(Qt::white);
    p.drawText(QRectF(14, 44, 144, 56), Qt::AlignCenter, QStringLiteral("ABC"));
    p.setPen(QPen(QColor(255, 255, 255, 170), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(44, 110), QPointF(128, 110));
    // The teacher: body, arm waving, head with hair and a smile.
    p.setPen(Qt::NoPen);
    p.setBrush(shirt);
    p.drawRoundedRect(QRectF(176, 112, 76, 70), 30, 30);
    p.setPen(QPen(shirt, 14, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(244, 128), QPointF(262, 84));
    p.setPen(Qt::NoPen);
    p.setBrush(skin);
    p.drawEllipse(QPointF(264, 76), 10, 10);
    p.drawRect(QRectF(206, 96, 16, 20));
    p.setBrush(hair);
    p.drawRoundedRect(QRectF(180, 30, 68, 84), 30, 30);
    p.setBrush(skin);
    p.drawEllipse(QPointF(214, 72), 28, 30);
    p.setBrush(hair);
    p.drawChord(QRectF(185, 40, 58, 44), 0, 180 * 16);
    p.setBrush(ink);
    p.drawEllipse(QPointF(204, 74), 3.2, 3.6);
    p.drawEllipse(QPointF(224, 74), 3.2, 3.6);
    p.setBrush(QColor(255, 130, 130, 120));
    p.drawEllipse(QPointF(196, 84), 5, 3.5);
    p.drawEllipse(QPointF(232, 84), 5, 3.5);
    p.setPen(QPen(ink, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(206, 78, 16, 12), 200 * 16, 140 * 16);
}

// A five-pointed star centred on c.
QPolygonF starShape(const QPointF &c, qreal r)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const qreal a = (-90 + i * 36) * M_PI / 180.0;
        const qreal rr = i % 2 == 0 ? r : r * 0.45;
        star << QPointF(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
    }
    return star;
}

// A rounded plate with a darker lip below and its words centred, for the lesson windows' headings.
void plate(QPainter &p, const QRectF &box, const QColor &lip, const QColor &face, const QString &words,
    const QColor &ink, int pixels)
{
    const qreal r = box.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(lip);
    p.drawRoundedRect(box.translated(0, 2), r, r);
    p.setBrush(face);
    p.drawRoundedRect(box, r, r);
    p.setPen(ink);
    p.setFont(chinese(pixels));
    p.drawText(box, Qt::AlignCenter, words);
}

// Words centred in the box, with a white star inset at each end.
void wordsBetweenStars(
    QPainter &p, const QRectF &box, qreal inset, qreal star, const QColor &ink, int pixels, const QString &words)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const qreal cy = box.center().y();
    p.drawPolygon(starShape(QPointF(box.left() + inset, cy), star));
    p.drawPolygon(starShape(QPointF(box.right() - inset, cy), star));
    p.setPen(ink);
    p.setFont(chinese(pixels));
    p.drawText(box, Qt::AlignCenter, words);
}

// The learning material window's title plate, 195 x 42: its name between two stars.
void studyTitle(QPainter &p)
{
    plate(p, QRectF(0, 0, 195, 39), QColor(0xc8, 0x6a, 0x1f, 120), QColor(0xff, 0x8a, 0x3d), QString(), Qt::white, 1);
    p.setBrush(QColor(0xff, 0xc9, 0x3c));
    p.drawRoundedRect(QRectF(4, 4, 187, 31), 15.5, 15.5);
    wordsBetweenStars(p, QRectF(4, 4, 187, 31), 20, 8, QColor(0x8a, 0x3c, 0x0a), 20, QStringLiteral("学习资料"));
}

// The overview's heading banner, 662 x 34: a ribbon with its words in the middle.
void studyBanner(QPainter &p)
{
    const QColor sun(0xff, 0xc9, 0x3c);
    const QColor dark(0xf0, 0xa5, 0x00);
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    p.drawPolygon(QPolygonF({QPointF(0, 4), QPointF(26, 4), QPointF(26, 30), QPointF(0, 30), QPointF(10, 17)}));
    p.drawPolygon(QPolygonF({QPointF(662, 4), QPointF(636, 4), QPointF(636, 30), QPointF(662, 30), QPointF(652, 17)}));
    p.setBrush(sun);
    p.drawRoundedRect(QRectF(16, 0, 630, 31), 8, 8);
    wordsBetweenStars(p, QRectF(16, 0, 630, 31), 30, 9, QColor(0x7a, 0x3e, 0x00), 18, QStringLiteral("今日学习内容"));
}

// The learning tips header, 220 x 40: a light bulb in a white disc and the words.
void tipsBadge(QPainter &p)
{
    plate(p, QRectF(0, 0, 220, 37), QColor(0x1b, 0x7f, 0x8f, 100), QColor(0x26, 0xa5, 0xb9), QString(), Qt::white, 1);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(24, 18.5), 15, 15);
    p.setBrush(QColor(0xf0, 0xa5, 0x00));
    p.drawEllipse(QPointF(24, 16), 7, 7);
    p.drawRect(QRectF(20.5, 20, 7, 6));
    p.setBrush(QColor(0x3d, 0x4a, 0x5c));
    p.drawRoundedRect(QRectF(20.5, 26, 7, 3), 1, 1);
    p.setPen(Qt::white);
    p.setFont(chinese(18));
    p.drawText(QRectF(44, 0, 170, 37), Qt::AlignCenter, QStringLiteral("学习小贴士"));
}

// The word and sentence badges of the overview list, 82 x 24.
void sectionBadge(QPainter &p, const QColor &colour, const QString &words)
{
    plate(p, QRectF(0, 0, 82, 22), QColor(0x3d, 0x4a, 0x5c, 50), colour, words, Qt::white, 14);
}

// The make-up notice beside the make-up tab, 205 x 28: a warning sign and what the tab holds.
void makeUpNotice(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xf6, 0xd0));
    p.drawRoundedRect(QRectF(0, 0, 205, 28), 14, 14);
    p.setBrush(QColor(0xf4, 0xa5, 0x2c));
    p.drawEllipse(QPointF(16, 14), 8, 8);
    p.setPen(Qt::white);
    p.setFont(latin(12));
    p.drawText(QRectF(8, 6, 16, 16), Qt::AlignCenter, QStringLiteral("!"));
    p.setPen(QColor(0xb0, 0x6a, 0x00));
    p.setFont(chinese(13));
    p.drawText(QRectF(28, 0, 172, 28), Qt::AlignCenter, QStringLiteral("错过的课可以在这里补上哦"));
}

// The micro class button while the micro class is still being made, 106 x 30.
void microClassInMaking(QPainter &p, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(0, 0, 106, 30), 15, 15);
    p.setPen(Qt::white);
    p.setFont(chinese(14));
    p.drawText(QRectF(0, 0, 106, 30), Qt::AlignCenter, QStringLiteral("微课制作中"));
}

// The student settings panel's first view, before a page is chosen: the mark, the name and where
// to go next.
void settingsWelcome(QPainter &p)
{
    const QColor blue(0x4a, 0x90, 0xe2);
    mark(p, QRectF(225, 60, 90, 90), QColor(0xf2, 0x99, 0x4a));
    p.setPen(QColor(0x4a, 0x4a, 0x4a));
    p.setFont(latin(30));
    p.drawText(QRectF(0, 160, 540, 44), Qt::AlignCenter, kName);
    p.setPen(blue);
    p.setFont(chinese(20));
    p.drawText(QRectF(0, 214, 540, 32), Qt::AlignCenter, QStringLiteral("设置"));
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setFont(chinese(15));
    p.drawText(QRectF(20, 262, 500, 60), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
        QStringLiteral("在左侧选择“文件管理”查看或清理课程资源目录，\n选择“版本信息”检查更新"));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: framepictures <resources/images folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QColor orange(0xf2, 0x99, 0x4a);
    const QColor blue(0x2f, 0x80, 0xed);
    bool ok = save(draw(110, 30, [&](QPainter &p) { logo(p, orange, QString()); }),
        out.filePath(QStringLiteral("class/logo.png")));
    ok = save(draw(283, 30, [&](QPainter &p) { logo(p, blue, QStringLiteral("Teacher")); }),
             out.filePath(QStringLiteral("class/teacher_logo.png")))
        && ok;
    ok = save(draw(160, 24,
                  [&](QPainter &p) { help(p, blue, QColor(0x1c, 0x6f, 0xd9), chinese(13), QStringLiteral("帮助")); }),
             out.filePath(QStringLiteral("class/icon_help.png")))
        && ok;
    ok = save(draw(160, 24,
                  [&](QPainter &p) {
                      help(p, QColor(0x27, 0xae, 0x60), QColor(0x1c, 0x6f, 0xd9), latin(12), QStringLiteral("Help"));
                  }),
             out.filePath(QStringLiteral("class/helpImgEn.png")))
        && ok;
    // The login card is 402 wide with its form from 200 down; the dialogs' pages are 398 x 542 with
    // their forms from about 220 down.
    for (const bool day : {true, false}) {
        const QString when = day ? QStringLiteral("day") : QStringLiteral("night");
        ok = save(draw(402, 544, [&](QPainter &p) { loginBackground(p, QSizeF(402, 544), day, 200); }),
                 out.filePath(QStringLiteral("login/student_login_background_%1_high.png").arg(when)))
            && ok;
        ok = save(draw(398, 542, [&](QPainter &p) { loginBackground(p, QSizeF(398, 542), day, 215); }),
                 out.filePath(QStringLiteral("login/student_login_background_%1.png").arg(when)))
            && ok;
    }
    const QColor grey(170, 170, 170);
    const QColor accent(240, 100, 80);
    const QList<QPair<QString, QString>> steps = {{QStringLiteral("headphonesSpeakers"), QStringLiteral("扬声器")},
        {QStringLiteral("microphone"), QStringLiteral("麦克风")}, {QStringLiteral("camera"), QStringLiteral("摄像头")},
        {QStringLiteral("testReport"), QStringLiteral("检测报告")}};
    for (const auto &step : steps) {
        ok = save(draw(120, 32, [&](QPainter &p) { stepTab(p, step.first, step.second, grey); }),
                 out.filePath(QStringLiteral("setting/%1Gray.png").arg(step.first)))
            && ok;
        ok = save(draw(120, 32, [&](QPainter &p) { stepTab(p, step.first, step.second, accent); }),
                 out.filePath(QStringLiteral("setting/%1.png").arg(step.first)))
            && ok;
        ok = save(draw(60, 60, [&](QPainter &p) { stepIcon(p, step.first, QPointF(30, 30), 44); }),
                 out.filePath(QStringLiteral("setting/stepHeader_%1.png").arg(step.first)))
            && ok;
    }
    ok = save(draw(498, 201, [&](QPainter &p) { reportPicture(p, steps.mid(0, 3)); }),
             out.filePath(QStringLiteral("setting/testReportBk.png")))
        && ok;
    ok = save(draw(540, 380, settingsWelcome), out.filePath(QStringLiteral("setting/settingWelcome.png"))) && ok;
    for (const bool day : {true, false}) {
        ok = save(draw(390, 542, [day](QPainter &p) { registerCompleted(p, QSizeF(390, 542), day); }),
                 out.filePath(QStringLiteral("login/register_completed_%1.png")
                                  .arg(day ? QStringLiteral("day") : QStringLiteral("night"))))
            && ok;
    }
    // The settings' about page shows the product's mark.
    ok = save(draw(80, 81, [&](QPainter &p) { mark(p, QRectF(4, 4.5, 72, 72), orange); }),
             out.filePath(QStringLiteral("setting/settingLogo.png")))
        && ok;
    ok = save(draw(280, 180, teacherFigure), out.filePath(QStringLiteral("login/icon_teacher.png"))) && ok;
    ok = save(draw(195, 42, studyTitle), out.filePath(QStringLiteral("oldpreview/studytitle.png"))) && ok;
    ok = save(draw(662, 34, studyBanner), out.filePath(QStringLiteral("oldpreview/todaystudycontent.png"))) && ok;
    ok = save(draw(220, 40, tipsBadge), out.filePath(QStringLiteral("oldpreview/learningsecrets.png"))) && ok;
    ok = save(draw(82, 24, [](QPainter &p) { sectionBadge(p, QColor(0xff, 0x8a, 0x3d), QStringLiteral("单词")); }),
             out.filePath(QStringLiteral("oldpreview/word.png")))
        && ok;
    ok = save(draw(82, 24, [](QPainter &p) { sectionBadge(p, QColor(0x26, 0xa5, 0xb9), QStringLiteral("句子")); }),
             out.filePath(QStringLiteral("oldpreview/sentence.png")))
        && ok;
    ok = save(draw(205, 28, makeUpNotice), out.filePath(QStringLiteral("class/misscourse.png"))) && ok;
    ok = save(draw(106, 30, [](QPainter &p) { microClassInMaking(p, QColor(0xcc, 0xcb, 0xc9)); }),
             out.filePath(QStringLiteral("class/micro_class_scz.png")))
        && ok;
    ok = save(draw(106, 30, [](QPainter &p) { microClassInMaking(p, QColor(0xb0, 0xaf, 0xac)); }),
             out.filePath(QStringLiteral("class/micro_class_scz_hover.png")))
        && ok;
    return ok ? 0 : 1;
}
