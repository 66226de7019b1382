// The first-use guide over the student home window: a frozen, dimmed picture of it with one rounded bright area
// and a speech panel that walks through the window step by step.
#pragma once

#include "home/GuideSnapshot.h"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;

namespace Ui {
class NoviceGuidWidget;
}

class NoviceGuidWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHomeMode = 0;
    static constexpr int kCourseMode = 1;
    static constexpr int kHomeStepCount = 6;

    struct Step
    {
        QString buttonText;
        QString message; // rich text
        QPoint panelPos;
        QRect highlight; // empty: nothing highlighted
    };

    using WindowGrabber = GuideSnapshot::WindowGrabber;

    NoviceGuidWidget(QWidget *parent, int mode);
    ~NoviceGuidWidget() override;

    void setTarget(QWidget *target);
    // Where the captured area lies; the overlay takes its size.
    void setGuideRect(const QRect &rect);
    // Mode 0 the home guide from its first step, any other the course guide's one step.
    void startGuide(int mode);
    // Freezes the target's window as it is now, dimmed by black at alpha 80.
    void captureBackground();

    int mode() const { return m_mode; }
    int stepIndex() const { return m_index; }
    const Step &currentStep() const { return *m_currentStep; }
    // The bright area of the step on screen, kept inside the overlay; empty while nothing is highlighted.
    QRect highlightRect() const;
    // Buttons under the overlay that stay live: a click on one (outside the speech panel) reaches it.
    void setClickThrough(const QList<QAbstractButton *> &buttons);
    const QPixmap &snapshot() const { return m_snapshot.clean(); }
    const QPixmap &background() const { return m_snapshot.dimmed(); }

    // Tests and screens without a grab: replaces the screen grab (an empty grabber restores it).
    void setWindowGrabber(WindowGrabber grabber) { m_snapshot.setWindowGrabber(std::move(grabber)); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private slots:
    void on_btnNext_clicked();

signals:
    // The home guide's last step was left.
    void signal_minorGuidDown();
    // The course guide's step was left.
    void signal_courseGuidDown();

private:
    void showStep(const Step &step);
    QAbstractButton *clickThroughAt(const QPoint &pos) const;

    std::unique_ptr<Ui::NoviceGuidWidget> ui;
    GuideSnapshot m_snapshot;
    QRect m_highlight;
    QVector<Step> m_steps;
    Step m_courseStep;
    const Step *m_currentStep = nullptr;
    int m_index = 0;
    int m_mode = kHomeMode;
    QList<QPointer<QAbstractButton>> m_clickThrough;
    QPointer<QAbstractButton> m_pressedThrough;
};
