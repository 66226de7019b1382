/*
 * Loads a picture, fits it to the window's width and redraws it at each zoom step from the buttons
 * or the wheel. m_image keeps the full decoded picture and m_zoom the factor applied to it;
 * showScaled turns both into the label's pixmap. Releasing the mouse closes the window.
 */
#include "chat/ShowEnlargeImage.h"

#include "ui_ShowEnlargeImage.h"

#include <QDebug>
#include <QImageReader>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kZoomStep = 0.2;
constexpr double kMinZoom = 0.2;
constexpr double kMaxZoom = 4.0;
// Pictures come from other people: a huge one is refused rather than decoded, and the shown copy stays
// within what a screen can use.
constexpr qint64 kMaxImagePixels = 64LL * 1024 * 1024;
constexpr int kMaxShownSide = 8192;

// Keeps 0.2 steps exact enough that the bounds are reached.
double snapped(double zoom)
{
    return std::round(zoom * 1e9) / 1e9;
}

} // namespace

ShowEnlargeImage::ShowEnlargeImage(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ShowEnlargeImage>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->widget->setWindowOpacity(0.5);
}

ShowEnlargeImage::~ShowEnlargeImage() = default;

void ShowEnlargeImage::showImage(const QString &filePath)
{
    m_imagePath = filePath;
    // Cleared first, so a refused or unreadable file leaves a null image and not the previous
    // picture.
    m_image = QImage();
    QImageReader reader(filePath);
    // The size is asked before decoding, so an oversized picture is refused without its pixels
    // being read. If the format gives no size, the read goes ahead.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxImagePixels)
        qWarning().noquote()
            << QStringLiteral("<ShowEnlargeImage> picture too large: %1 x %2").arg(size.width()).arg(size.height());
    else if (!reader.read(&m_image))
        qWarning().noquote() << QStringLiteral("<ShowEnlargeImage> cannot read the picture: ") + reader.errorString();
    if (m_image.isNull()) {
        m_zoom = 1.0;
        ui->labelShowImage->clear();
        return;
    }
    // Shrinks to the window but never enlarges: a 2000 x 1000 picture in a window 800 wide gets
    // zoom 0.4 and shows as 800 x 400.
    const int shownWidth = std::min(m_image.width(), width());
    m_zoom = double(shownWidth) / m_image.width();
    showScaled(QSize(shownWidth, int(m_zoom * m_image.height())));
}

void ShowEnlargeImage::on_btnZoomIn_clicked()
{
    m_zoom = std::min(snapped(m_zoom + kZoomStep), kMaxZoom);
    showScaled(QSize(int(m_zoom * m_image.width()), int(m_zoom * m_image.height())));
}

void ShowEnlargeImage::on_btnZoomOut_clicked()
{
    m_zoom = std::max(snapped(m_zoom - kZoomStep), kMinZoom);
    showScaled(QSize(int(m_zoom * m_image.width()), int(m_zoom * m_image.height())));
}

void ShowEnlargeImage::on_pushButton_clicked()
{
    close();
}

void ShowEnlargeImage::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    close();
}

void ShowEnlargeImage::wheelEvent(QWheelEvent *event)
{
    if (event->angleDelta().y() > 0)
        on_btnZoomIn_clicked();
    else
        on_btnZoomOut_clicked();
}

void ShowEnlargeImage::showScaled(const QSize &size)
{
    // A tiny picture can round down to a side of 0; the last pixmap then stays.
    if (m_image.isNull() || size.isEmpty())
        return;
    QSize shown = size;
    // At zoom 4 a 5000 x 3000 picture asks for 20000 x 12000 and is shown at 8192 x 4915.
    if (shown.width() > kMaxShownSide || shown.height() > kMaxShownSide)
        shown.scale(kMaxShownSide, kMaxShownSide, Qt::KeepAspectRatio);
    // Scales from the original each time, so repeated zooming does not add blur.
    ui->labelShowImage->setPixmap(
        QPixmap::fromImage(m_image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}
