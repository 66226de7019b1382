// The dimmed overlay laid over a window; the message cards are drawn on it.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class IMaskWidget;
}

class IMaskWidget : public QWidget
{
    Q_OBJECT
public:
    explicit IMaskWidget(QWidget *parent = nullptr);
    ~IMaskWidget() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<Ui::IMaskWidget> ui;
};
