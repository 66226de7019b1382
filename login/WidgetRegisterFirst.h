// First page of the registration dialog: phone, the child's birthday, the picture code and a referrer.
#pragma once

#include "login/RegisterPhonePage.h"

#include <memory>

namespace Ui {
class WidgetRegisterFirst;
}

class LineEditEx;
class WidgetDate;

class WidgetRegisterFirst : public RegisterPhonePage
{
    Q_OBJECT
public:
    explicit WidgetRegisterFirst(QWidget *parent = nullptr);
    ~WidgetRegisterFirst() override;

    WidgetDate *datePicker() const { return m_date; }

    // Not a slot: the form connects "on_" slots by name, and it has no widget of that name.
    void on_birthday_clicked();

public slots:
    void on_btnNextStep_clicked();
    void slot_selectedDate(bool isSelected);

    void slot_onStart_registerCheck();
    void slot_onSuccess_registerCheck(const QString &response);
    void slot_onFailure_registerCheck(const BaseEntity &baseEntity);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool checkInput(const QString &phone, const QString &birthday, const QString &code, const QString &referrer);
    void placeDatePicker();

    std::unique_ptr<Ui::WidgetRegisterFirst> ui;
    LineEditEx *m_birthday = nullptr;
    LineEditWithIcon *m_referrer = nullptr;
    WidgetDate *m_date = nullptr;
};
