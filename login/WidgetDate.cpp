/*
 * Offers years from today's back to 1900 and, for the chosen year, the months that have already
 * begun. A year change refills the month box, puts the remembered month back if it still fits, and
 * then reports through selecteDate whether both boxes hold real values. The refill itself fires
 * the month box's change slot, so one year change can emit selecteDate several times, and the last
 * emission is the one that counts.
 */
#include "login/WidgetDate.h"

#include "ui_WidgetDate.h"

namespace {

const QString kYearPrompt = QStringLiteral("选择年");
const QString kMonthPrompt = QStringLiteral("选择月");
constexpr int kFirstYear = 1900;

} // namespace

WidgetDate::WidgetDate(QWidget *parent, const QDate &today)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WidgetDate>())
    , m_today(today.isValid() ? today : QDate::currentDate())
{
    ui->setupUi(this);
    // The first item becomes current and fills the month box with its prompt.
    ui->comboBox_year->addItem(kYearPrompt);
    QStringList years;
    for (int year = m_today.year(); year >= kFirstYear; --year)
        years << QString::number(year);
    ui->comboBox_year->addItems(years);
}

WidgetDate::~WidgetDate() = default;

QString WidgetDate::date() const
{
    const QString text
        = QStringLiteral("%1/%2").arg(ui->comboBox_year->currentText().trimmed(), ui->comboBox_month->currentText());
    qInfo("date:%s", qUtf8Printable(text));
    return text;
}

bool WidgetDate::checkSelection()
{
    const QString year = ui->comboBox_year->currentText().trimmed();
    const QString month = ui->comboBox_month->currentText();
    // The month box is empty for a moment while fillMonths clears it; that state is passed over
    // without a signal.
    if (year.isEmpty() || month.isEmpty())
        return false;
    if (year == kYearPrompt || month == kMonthPrompt) {
        emit selecteDate(false);
        return false;
    }
    emit selecteDate(true);
    return true;
}

void WidgetDate::fillMonths(const QString &yearText)
{
    ui->comboBox_month->clear();
    ui->comboBox_month->addItem(kMonthPrompt);
    if (yearText == kYearPrompt)
        return;
    // With today in May 2024, 2024 offers months 1 to 5 and 2023 offers all twelve.
    const int lastMonth = yearText.toInt() >= m_today.year() ? m_today.month() : 12;
    QStringList months;
    for (int month = 1; month <= lastMonth; ++month)
        months << QString::number(month);
    ui->comboBox_month->addItems(months);
    // A remembered 8 does not fit a year that ends at 5, so the prompt stays, but m_month keeps
    // the 8 for the next full year.
    if (m_month > 0 && m_month <= lastMonth)
        ui->comboBox_month->setCurrentText(QString::number(m_month));
}

void WidgetDate::on_comboBox_year_currentIndexChanged(const QString &text)
{
    fillMonths(text);
    checkSelection();
}

void WidgetDate::on_comboBox_month_currentIndexChanged(const QString &text)
{
    checkSelection();
    // The empty text and the prompt that a refill passes through must not overwrite the remembered
    // month.
    if (!text.isEmpty() && text != kMonthPrompt)
        m_month = text.toInt();
}
