// Draws the project's own pictures of the class window: the class-cancelled prompt, the enlarged
// teacher video's zoom-out button (plain and hovered) and the bubble of its one-time guide.
// Usage: classpictures <resources/images folder>.
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

// The paint function works in pixels from the top left corner, and whatever falls outside width x
// height is cut off. So a picture's size in main and the coordinates in its paint function must
// change together. Each call makes a new painter, so no pen, brush or font carries over between
// pictures.
QImage draw(int width, int height, const std::function<void(QPainter &)> &paint)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without this fill there would be noise around the
    // rounded shapes.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter);
    return image;
}

// The result of mkpath is not looked at: a folder that cannot be made shows up as a failed
// image.save, which is reported with the path.
bool save(const QImage &image, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// The size is in pixels, not points, so the text keeps its proportion to the fixed rectangles
// whatever the screen's resolution.
QFont font(int pixels, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// A card with a closed calendar page and the message.
void cancelPrompt(QPainter &p)
{
    QPainterPath card;
    // The 4 pixel border is centred on this edge and reaches 2 pixels outwards, so it ends at 486
    // x 288 within the 488 x 290 picture.
    card.addRoundedRect(QRectF(4, 4, 480, 282), 24, 24);
    QLinearGradient fill(0, 0, 0, 290);
    fill.setColorAt(0, QColor(255, 250, 240));
    fill.setColorAt(1, QColor(255, 236, 214));
    p.fillPath(card, fill);
    p.setPen(QPen(QColor(240, 150, 60), 4));
    p.drawPath(card);

    // The calendar page with a cross.
    const QRectF page(194, 30, 100, 96);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(page, 12, 12);
    p.setBrush(QColor(240, 110, 80));
    p.drawRoundedRect(QRectF(page.left(), page.top(), page.width(), 28), 12, 12);
    // Squares off the lower corners of the coloured header: the header spans y 30 to 58 and this
    // covers 46 to 58, just its 12 pixel corner radius.
    p.drawRect(QRectF(page.left(), page.top() + 16, page.width(), 12));
    p.setBrush(QColor(120, 90, 70));
    p.drawEllipse(QRectF(page.left() + 22, page.top() - 8, 10, 18));
    p.drawEllipse(QRectF(page.right() - 32, page.top() - 8, 10, 18));
    p.setPen(QPen(QColor(220, 70, 60), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(page.left() + 30, page.top() + 42), QPointF(page.right() - 30, page.bottom() - 12));
    p.drawLine(QPointF(page.right() - 30, page.top() + 42), QPointF(page.left() + 30, page.bottom() - 12));

    p.setPen(QColor(90, 60, 40));
    p.setFont(font(34, true));
    p.drawText(QRectF(0, 140, 488, 50), Qt::AlignCenter, QStringLiteral("Class cancelled"));
    p.setPen(QColor(130, 100, 80));
    p.setFont(font(18, false));
    p.drawText(QRectF(30, 192, 428, 70), Qt::AlignCenter | Qt::TextWordWrap,
        QStringLiteral("This class will not take place.\nPlease check your schedule."));
}

// Two arrows pointing inwards on a round button.
void zoomOut(QPainter &p, const QColor &disc)
{
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QRectF(0, 0, 34, 34));
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The second arrow is the first one mirrored through the disc's centre (17, 17): 8 becomes 26,
    // 15 becomes 19 and 9.5 becomes 24.5.
    p.drawLine(QPointF(8, 8), QPointF(15, 15));
    p.drawPolyline(QPolygonF({QPointF(15, 9.5), QPointF(15, 15), QPointF(9.5, 15)}));
    p.drawLine(QPointF(26, 26), QPointF(19, 19));
    p.drawPolyline(QPolygonF({QPointF(19, 24.5), QPointF(19, 19), QPointF(24.5, 19)}));
}

// A speech bubble pointing down-right at the teacher's tile, with an enlarge sign and the hint.
void guideBubble(QPainter &p)
{
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(2, 2, 196, 100), 14, 14);
    QPainterPath tail;
    tail.moveTo(170, 100);
    tail.lineTo(206, 119);
    tail.lineTo(186, 100);
    tail.closeSubpath();
    // The tail starts at y 100, 2 pixels inside the body's lower edge at 102, so the two overlap
    // and merge into one outline. Drawn separately, the border would cut across the joint.
    bubble = bubble.united(tail);
    p.fillPath(bubble, QColor(255, 255, 255));
    p.setPen(QPen(QColor(60, 160, 230), 2));
    p.drawPath(bubble);

    p.setPen(QPen(QColor(60, 160, 230), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // No brush is set on this painter, so the frame stays an outline.
    p.drawRoundedRect(QRectF(14, 30, 40, 30), 4, 4);
    p.drawLine(QPointF(26, 54), QPointF(42, 38));
    p.drawPolyline(QPolygonF({QPointF(35, 38), QPointF(42, 38), QPointF(42, 45)}));

    p.setPen(QColor(60, 60, 70));
    p.setFont(font(15, true));
    p.drawText(QRectF(64, 14, 126, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Enlarge video"));
    p.setFont(font(12, false));
    p.setPen(QColor(100, 100, 110));
    p.drawText(QRectF(64, 48, 126, 46), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
        QStringLiteral("Show your video big for the class"));
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before any font is used, as Qt's text drawing depends on it.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: classpictures <resources/images folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = save(draw(488, 290, cancelPrompt), out.filePath(QStringLiteral("class/class_cancel_prompt.png")));
    ok = save(draw(34, 34, [](QPainter &p) { zoomOut(p, QColor(0, 0, 0, 150)); }),
             out.filePath(QStringLiteral("class/zoomout_video.png")))
        && ok;
    // save() stands before "&& ok" so that it runs even after an earlier failure; the other way
    // round, one failed picture would skip the rest.
    ok = save(draw(34, 34, [](QPainter &p) { zoomOut(p, QColor(60, 160, 230, 220)); }),
             out.filePath(QStringLiteral("class/zoomout_video_hover.png")))
        && ok;
    ok = save(draw(210, 121, guideBubble), out.filePath(QStringLiteral("class/enlarge_video_guide.png"))) && ok;
    return ok ? 0 : 1;
}
