// The micro-class player's tool bar: play / pause, the progress slider, the times and the full-screen button.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class WidgetPlayerTool;
}
class QLabel;
class QPushButton;
class QSlider;

class WidgetPlayerTool : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetPlayerTool(QWidget *parent = nullptr);
    ~WidgetPlayerTool() override;

    QWidget *form() const;
    QPushButton *playButton() const;
    QSlider *slider() const;
    QLabel *currentTimeLabel() const;
    QLabel *endTimeLabel() const;
    QPushButton *fullScreenButton() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<Ui::WidgetPlayerTool> ui;
};
