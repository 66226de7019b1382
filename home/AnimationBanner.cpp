/*
 * Cross-fades a list of pictures on a label. start() loads the first picture and starts a timer;
 * at each tick the shown picture goes to m_currentPixmap, the following one to m_nextPixmap, and
 * an animation takes a property from 1.0 to 0.0. Each value it sets asks for a repaint, in which
 * the next picture is drawn opaque and the current one over it at that opacity. Pictures are added
 * before start(), which returns early for fewer than two.
 */
#include "home/AnimationBanner.h"

#include <QBitmap>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

namespace {
const char kOpacityProperty[] = "ImageOpacity";
}

AnimationBanner::AnimationBanner(QWidget *parent)
    : QLabel(parent)
    , m_changeTimer(new QTimer(this))
{
    // A dynamic property, not a declared one: it has to exist before the animation is made on it.
    setProperty(kOpacityProperty, 1.0);
    m_opacityAnimation = new QPropertyAnimation(this, kOpacityProperty, this);
    m_opacityAnimation->setDuration(kFadeMs);
    m_opacityAnimation->setStartValue(1.0);
    m_opacityAnimation->setEndValue(0.0);
    connect(m_opacityAnimation, &QPropertyAnimation::valueChanged, this, [this](const QVariant &) { update(); });
    m_changeTimer->setInterval(kChangeIntervalMs);
    connect(m_changeTimer, &QTimer::timeout, this, &AnimationBanner::onImageChangeTimeout);
}

AnimationBanner::~AnimationBanner() = default;

void AnimationBanner::addImage(const QString &path)
{
    m_images.append(path);
}

void AnimationBanner::start()
{
    m_index = 0;
    if (m_images.size() <= 1)
        return;
    m_currentPixmap = roundedPixmap(QPixmap(m_images.first()));
    m_changeTimer->start(kChangeIntervalMs);
    update();
}

void AnimationBanner::stop()
{
    m_changeTimer->stop();
}

bool AnimationBanner::isRunning() const
{
    return m_changeTimer->isActive();
}

double AnimationBanner::imageOpacity() const
{
    return property(kOpacityProperty).toDouble();
}

void AnimationBanner::onImageChangeTimeout()
{
    if (m_images.isEmpty())
        return;
    if (m_index < 0 || m_index >= m_images.size())
        m_index = 0;
    // With three pictures the ticks fade 0 to 1, 1 to 2, then 2 to 0: the index ends on the
    // incoming picture, which is the outgoing one at the next tick.
    m_currentPixmap = roundedPixmap(QPixmap(m_images.at(m_index)));
    m_index = (m_index + 1) % m_images.size();
    m_nextPixmap = roundedPixmap(QPixmap(m_images.at(m_index)));
    // A fade still running from a change that came early starts over from full opacity.
    m_opacityAnimation->stop();
    m_opacityAnimation->start();
}

QPixmap AnimationBanner::roundedPixmap(const QPixmap &picture, int radius)
{
    if (picture.isNull())
        return picture;
    QBitmap mask(picture.size());
    QPainter painter(&mask);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // A new bitmap's content is undefined, so it is cleared first; pixels left at color0 become
    // transparent in the result.
    painter.fillRect(mask.rect(), Qt::color0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(mask.rect(), radius, radius, Qt::AbsoluteSize);
    painter.end();
    QPixmap rounded = picture;
    rounded.setMask(mask);
    return rounded;
}

void AnimationBanner::paintEvent(QPaintEvent *)
{
    if (m_images.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = rect();
    // A lone picture has no stored pixmaps, so it is read from its path at each paint.
    if (m_images.size() == 1) {
        const QPixmap picture(m_images.first());
        if (!picture.isNull())
            painter.drawPixmap(area, picture.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
        return;
    }
    // The pictures were rounded when they were taken.
    painter.setOpacity(1.0);
    if (!m_nextPixmap.isNull())
        painter.drawPixmap(area, m_nextPixmap.scaled(area.size()));
    painter.setOpacity(property(kOpacityProperty).toFloat());
    if (!m_currentPixmap.isNull())
        painter.drawPixmap(area, m_currentPixmap.scaled(area.size()));
}
