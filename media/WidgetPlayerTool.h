// The micro-class player's tool bar: play / pause, the progress slider, the times and the full-screen button.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

class WidgetPlayerTool : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetPlayerTool(QWidget *parent = nullptr);
    ~WidgetPlayerTool() override;

    QWidget *form() const { return m_form; }
    QPushButton *playButton() const { return m_pushButton; }
    QSlider *slider() const { return m_slider; }
    QLabel *currentTimeLabel() const { return m_label2; }
    QLabel *endTimeLabel() const { return m_labEndTime; }
    QPushButton *fullScreenButton() const { return m_pushButton2; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_form = nullptr;
    QPushButton *m_pushButton = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_label2 = nullptr;
    QLabel *m_labEndTime = nullptr;
    QPushButton *m_pushButton2 = nullptr;
};
