// The first-use guide of the old preview window: a dimmed, frozen picture of the window's content with one or two
// bright rounded areas over the tabs and a speech bubble explaining them, one step per overlay.
#pragma once

#include "home/GuideSnapshot.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class StudyGuidWidget;
}

class StudyGuidWidget : public QWidget
{
    Q_OBJECT
public:
    struct Step
    {
        QString buttonText;
        QString message;
        QPoint bubblePos;
        QRect firstHighlight;
        QRect secondHighlight; // null: none
    };
    static constexpr int kStepCount = 4;
    static constexpr int kCornerRadius = 30;

    using WindowGrabber = GuideSnapshot::WindowGrabber;

    explicit StudyGuidWidget(QWidget *parent);
    ~StudyGuidWidget() override;

    void setTarget(QWidget *target);
    void setGuideRect(const QRect &rect);
    // The texts and the second highlight come from the text step, the bubble place and the first highlight from
    // the highlight step.
    void showStep(int textStep, int highlightStep);

    const QVector<Step> &steps() const { return m_steps; }
    int textStep() const { return m_textStep; }
    int highlightStep() const { return m_highlightStep; }
    // The areas painted bright, in paint order.
    QVector<QRect> highlights() const;
    const QPixmap &cleanCapture() const { return m_capture.clean(); }
    const QPixmap &dimmedCapture() const { return m_capture.dimmed(); }
    QWidget *bubble() const;
    QPushButton *nextButton() const;
    QLabel *messageLabel() const;

    // A picture masked to a rounded rectangle of the radius over its whole area; a null picture stays null.
    static QPixmap roundedPixmap(const QPixmap &picture, int radius = kCornerRadius);

    // Tests: replaces the screen capture (an empty grabber restores it).
    void setWindowGrabber(WindowGrabber grabber) { m_capture.setWindowGrabber(std::move(grabber)); }

signals:
    void signal_completeGuid(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void on_btnNext_clicked();

private:
    void paintHighlight(QPainter &painter, const QRect &area);

    std::unique_ptr<Ui::StudyGuidWidget> ui;
    GuideSnapshot m_capture;
    QRect m_workRect;
    QVector<Step> m_steps;
    const Step *m_currentStep = nullptr;
    int m_textStep = 0;
    int m_highlightStep = 0;
};
