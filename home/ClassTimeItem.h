// The date header that opens each day of the teacher's class list.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class ClassTimeItem;
}

class ClassTimeItem : public QWidget
{
    Q_OBJECT
public:
    explicit ClassTimeItem(QWidget *parent = nullptr);
    ~ClassTimeItem() override;

    // The local date of the instant (seconds since the epoch) as "dd/MM/yyyy".
    void setDate(int timestamp);

private:
    std::unique_ptr<Ui::ClassTimeItem> ui;
};
