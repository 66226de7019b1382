// The word counter under the teacher's helpdesk text.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class WidgetWordCount;
}

class WidgetWordCount : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetWordCount(QWidget *parent = nullptr);
    ~WidgetWordCount() override;

    void setText(const QString &text);
    QString text() const;

private:
    std::unique_ptr<Ui::WidgetWordCount> ui;
};
