// The light shade a student main window lays over its area below the title bar.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class QPeltoShadeWidget;
}
class QPeltoShadeLabel;

class QPeltoShadeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QPeltoShadeWidget(QWidget *parent = nullptr);
    ~QPeltoShadeWidget() override;

    QPeltoShadeLabel *shadeLabel() const { return m_shadeLabel; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<Ui::QPeltoShadeWidget> ui;
    QPeltoShadeLabel *m_shadeLabel = nullptr;
};
