// The year and month picker under the registration page's birthday field.
#pragma once

#include <QDate>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class WidgetDate;
}

class WidgetDate : public QWidget
{
    Q_OBJECT
public:
    // today: where the lists stop; the current date when null.
    explicit WidgetDate(QWidget *parent = nullptr, const QDate &today = QDate());
    ~WidgetDate() override;

    // "<year>/<month>", the month without padding (or still its prompt).
    QString date() const;
    bool checkSelection();

signals:
    void selecteDate(bool isSelected);

public slots:
    void on_comboBox_year_currentIndexChanged(const QString &text);
    void on_comboBox_month_currentIndexChanged(const QString &text);

private:
    void fillMonths(const QString &yearText);

    std::unique_ptr<Ui::WidgetDate> ui;
    QDate m_today;
    int m_month = 0; // the remembered month, 0 for none
};
