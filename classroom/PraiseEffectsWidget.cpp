/*
 * Runs a timed show that starts in the constructor: one timer steps the trophy pictures, a
 * single-shot timer starts the flight, and the first flight to end closes the window, which emits
 * signal_close. Targets are read only when the flight starts, so they must be set before
 * moveDelayMs has passed. They are held as QPointer, so a tile deleted meanwhile is skipped; with
 * no target left the show closes at once. The flower scatter is a separate chain that re-arms
 * itself.
 */
#include "classroom/PraiseEffectsWidget.h"

#include "classroom/PraiseFlowers.h"
#include "core/Paths.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/IAVPlayerBackend.h"
#include "platform/os/WindowTranslucency.h"
#include "ui_PraiseEffectsWidget.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QtDebug>

namespace {

// Shared by all shows. The two timer intervals are read at construction, the flight times when a
// flight starts, so a change can reach a running show in part.
PraiseEffectsWidget::Timings &currentTimings()
{
    static PraiseEffectsWidget::Timings t;
    return t;
}

QString framePath(int frame)
{
    return QStringLiteral(":/image/trophy/trophy_%1.png").arg(frame);
}

constexpr int kCopySize = 360;
constexpr qreal kSoundVolume = 0.8;

} // namespace

PraiseEffectsWidget::PraiseEffectsWidget(QWidget *parent, bool multiple, QtAV::AVPlayer *sound)
    : QWidget(parent)
    , ui(std::make_unique<Ui::PraiseEffectsWidget>())
    , m_multiple(multiple)
{
    ui->setupUi(this);
    ui->labelTrophy->setPixmap(QPixmap(framePath(0)));
    const bool maximized = parent != nullptr && parent->isMaximized();
    // A tool window is a top-level one and takes the parent's geometry; the fallback is a child,
    // placed in the parent's own coordinates, so it uses rect(), which starts at 0,0.
    if (platform::seeThroughWindowsShown()) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_TranslucentBackground);
        if (parent) {
            setGeometry(parent->geometry());
            if (maximized)
                showMaximized();
        }
    } else if (parent) {
        // Without a compositing manager a see-through window comes out as a black sheet: the show is
        // drawn inside the class window instead, over its contents.
        setGeometry(parent->rect());
    }
    if (maximized)
        ui->labelTrophy->resize(int(ui->labelTrophy->width() * 1.2), int(ui->labelTrophy->height() * 1.2));
    QLabel *trophy = ui->labelTrophy;
    // Offset from the centre: in a 1200x900 window a 400x300 trophy goes to x = 600 - 300 = 300
    // and y = 450 - 100 = 350, left of and below the centred position 400,300.
    trophy->move(width() / 2 - (trophy->width() * 3) / 4, height() / 2 - trophy->height() / 3);
    qInfo() << "init labelTrophy...";

    const Timings t = timings();
    connect(&m_frameTimer, &QTimer::timeout, this, &PraiseEffectsWidget::slot_imageToFlash);
    m_frameTimer.start(t.frameMs);
    m_moveTimer.setSingleShot(true);
    connect(&m_moveTimer, &QTimer::timeout, this, &PraiseEffectsWidget::slot_moveTrophy);
    m_moveTimer.start(t.moveDelayMs);
    playSound(sound);
}

PraiseEffectsWidget::~PraiseEffectsWidget() = default;

void PraiseEffectsWidget::setVideoItem(QWidget *item)
{
    m_videoItem = item;
}

void PraiseEffectsWidget::setVideoItems(const QList<QWidget *> &items)
{
    m_videoItems.clear();
    for (QWidget *item : items)
        m_videoItems.append(item);
}

QLabel *PraiseEffectsWidget::trophyLabel() const
{
    return ui->labelTrophy;
}

QList<QLabel *> PraiseEffectsWidget::flowers() const
{
    return m_flowers.labels();
}

PraiseEffectsWidget::Timings PraiseEffectsWidget::timings()
{
    return currentTimings();
}

void PraiseEffectsWidget::setTimings(const Timings &timings)
{
    currentTimings() = timings;
}

QString PraiseEffectsWidget::soundFilePath()
{
    return joinPath(joinPath(applicationDir(), QStringLiteral("audioTest")), QStringLiteral("praiseSoundEffect.mp3"));
}

void PraiseEffectsWidget::playSound(QtAV::AVPlayer *sound)
{
    const QString path = soundFilePath();
    qInfo() << "filePath:" << path;
    if (sound == nullptr) {
        qWarning() << "praise effects: no sound player";
        return;
    }
    // A missing file fails inside the player: the show runs without sound. The stop restarts a sound
    // still playing from an earlier show.
    sound->stop();
    sound->setFile(path);
    sound->backend()->setVolume(kSoundVolume);
    sound->play();
}

void PraiseEffectsWidget::slot_imageToFlash()
{
    ++m_frameNumber;
    // Frame 71 is the last one shown; the 72nd tick stops the timer. With the default timings the
    // flight lands at about 2000 ms, near frame 48, so the show normally closes earlier.
    if (m_frameNumber >= kFrameCount) {
        m_frameTimer.stop();
        return;
    }
    ui->labelTrophy->setPixmap(QPixmap(framePath(m_frameNumber)));
}

void PraiseEffectsWidget::flyTo(QLabel *label, const QWidget *target)
{
    auto *flight = new QPropertyAnimation(label, "geometry", this);
    flight->setDuration(timings().flightMs);
    flight->setStartValue(label->geometry());
    // In a 1200x900 window, a target 240 wide at y 100 gives an end rectangle at 960,160 sized
    // 200x150. Only the target's width and y count, not its x.
    flight->setEndValue(QRect(width() - target->width(), target->y() + 60, width() / 6, height() / 6));
    // The first flight to land ends the show; the others land on a closed window.
    connect(flight, &QPropertyAnimation::finished, this, [this] {
        // Copies launched together land almost together; without this flag each landing would call
        // close() and emit signal_close again.
        if (m_flightEnded)
            return;
        m_flightEnded = true;
        close();
    });
    flight->start(QAbstractAnimation::DeleteWhenStopped);
}

void PraiseEffectsWidget::slot_moveTrophy()
{
    int flights = 0;
    if (!m_multiple) {
        if (m_videoItem) {
            flyTo(ui->labelTrophy, m_videoItem);
            ++flights;
        } else {
            qWarning() << "praise effects: no video item to fly to";
        }
    } else {
        for (const QPointer<QWidget> &target : qAsConst(m_videoItems)) {
            if (!target)
                continue;
            const QPixmap trophy(framePath(0));
            // Each copy loads the same picture, so a failed load would fail for the remaining
            // targets too.
            if (trophy.isNull()) {
                qWarning() << "praise effects: trophy picture unreadable";
                break;
            }
            auto *copy = new QLabel(this);
            copy->setPixmap(trophy.scaled(kCopySize, kCopySize, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            copy->setGeometry(QRect(ui->labelTrophy->pos(), QSize(kCopySize, kCopySize)));
            copy->show();
            flyTo(copy, target);
            ++flights;
        }
    }
    // Without a flight nothing would ever close the show, and the class window waits for its close.
    if (flights == 0) {
        m_flightEnded = true;
        close();
    }
}

void PraiseEffectsWidget::slot_scatterFlowers()
{
    const QVector<PraiseFlowers::Entry> &table = PraiseFlowers::tableA();
    const QPoint start(width() / 2, int(height() / 40.0 * 19));
    for (int i = 0; i < 5; ++i) {
        // The unsigned remainder keeps the index between 0 and size - 1; the table must not be
        // empty, or this divides by zero.
        const PraiseFlowers::Entry &entry = table.at(int(PraiseFlowers::draw() % quint64(table.size())));
        // A window not laid out yet has no room: every flower then lands at the left or the top.
        const int endX = int(PraiseFlowers::draw() % quint64(qMax(1, width())));
        const int endY = int(PraiseFlowers::draw() % quint64(qMax(1, height() / 5)));
        m_flowers.launch(
            this, entry, start, QPoint(endX, endY), timings().flowerFlightMs, [this] { slot_animationFinished(); });
    }
    // Launches five flowers per pass and returns to the event loop between passes, rather than
    // making all 200 in one go.
    if (m_flowers.count() < kFlowerTotal)
        QTimer::singleShot(1, this, &PraiseEffectsWidget::slot_scatterFlowers);
    ui->labelTrophy->raise();
}

void PraiseEffectsWidget::slot_animationFinished()
{
    m_flowers.closeNext();
}

void PraiseEffectsWidget::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Emitted on a close from any source, after the base handler has dealt with the event.
    emit signal_close();
}
