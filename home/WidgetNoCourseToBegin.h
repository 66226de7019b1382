// The notice row of an empty lesson list; the caller chooses the text.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class WidgetNoCourseToBegin;
}

class WidgetNoCourseToBegin : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetNoCourseToBegin(QWidget *parent = nullptr);
    ~WidgetNoCourseToBegin() override;

    void setText(const QString &text);

private:
    std::unique_ptr<Ui::WidgetNoCourseToBegin> ui;
};
