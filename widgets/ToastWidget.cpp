/*
 * Builds a toast, places it and runs its life on two opacity animations: the first starts at once,
 * the second when a timer fires. The end of the second closes the widget, and closing deletes it,
 * so the pointer from showToast must not be used after that. Toasts share one fade length, read
 * when each is made.
 */
#include "widgets/ToastWidget.h"

#include "ui_ToastWidget.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

namespace {
constexpr int kDefaultFadeMs = 1000;
int s_fadeMs = kDefaultFadeMs;
} // namespace

ToastWidget::ToastWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ToastWidgetClass>())
{
    ui->setupUi(this);
}

ToastWidget::~ToastWidget() = default;

ToastWidget *ToastWidget::showToast(const QString &text, QWidget *parent, int durationMs, int position)
{
    auto *toast = new ToastWidget(parent);
    // Qt::Tool makes the toast a window of its own despite its parent; windowOpacity works only on
    // windows.
    toast->setWindowFlags(toast->windowFlags() | Qt::FramelessWindowHint | Qt::Tool);
    toast->setAttribute(Qt::WA_TranslucentBackground);
    toast->setWindowFlags(toast->windowFlags() | Qt::WindowStaysOnTopHint);
    // Nothing refers to a toast after its fade-out; its animations are its children.
    toast->setAttribute(Qt::WA_DeleteOnClose);
    toast->ui->labMsg->setText(text);
    // The text has to be set before this, and placement needs the resulting size to centre the
    // toast.
    toast->adjustSize();
    toast->move(placement(referenceRect(parent), toast->size(), position, toast->pos()));

    auto *fadeIn = new QPropertyAnimation(toast, "windowOpacity", toast);
    fadeIn->setDuration(s_fadeMs);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    // Started before show, so the window first appears at opacity 0 and does not flash.
    fadeIn->start();
    toast->show();

    auto *fadeOut = new QPropertyAnimation(toast, "windowOpacity", toast);
    fadeOut->setDuration(s_fadeMs);
    fadeOut->setStartValue(1.0);
    fadeOut->setEndValue(0.0);
    connect(fadeOut, &QPropertyAnimation::finished, toast, &ToastWidget::windowClose);
    // The time runs from this call, fade-in included: with 3000 and fades of 1000 the toast closes
    // at about 4000 ms. With fadeOut as context, the timer's call is dropped if the toast is
    // destroyed earlier.
    QTimer::singleShot(durationMs, fadeOut, [fadeOut] { fadeOut->start(); });
    return toast;
}

QPoint ToastWidget::placement(const QRect &reference, const QSize &size, int position, const QPoint &current)
{
    const int w = size.width();
    const int h = size.height();
    const int x = reference.x() + (reference.width() - w) / 2;
    switch (position) {
    case Top:
        return {x, reference.y() + h};
    case Center:
        return {x, reference.y() + (reference.height() - h) / 2};
    case Low:
        // A quarter of the free height stays below the toast's top edge: y = 0, height 800 and h =
        // 40 give 800 - 190 = 610.
        return {x, reference.y() + reference.height() - (reference.height() - h) / 4};
    default:
        return current;
    }
}

QRect ToastWidget::referenceRect(QWidget *parent)
{
    // Callers pass a panel two levels inside their window; anything shallower uses the window itself.
    if (parent && parent->parentWidget() && parent->parentWidget()->parentWidget()) {
        return parent->parentWidget()->parentWidget()->geometry();
    }
    if (parent) {
        return parent->window()->geometry();
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QString ToastWidget::text() const
{
    return ui->labMsg->text();
}

int ToastWidget::fadeMs()
{
    return s_fadeMs;
}

void ToastWidget::setFadeMsForTesting(int ms)
{
    // Zero or a negative value restores the default.
    s_fadeMs = ms > 0 ? ms : kDefaultFadeMs;
}

void ToastWidget::windowClose()
{
    close();
}

void ToastWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 0));
    painter.drawRect(rect());
}
