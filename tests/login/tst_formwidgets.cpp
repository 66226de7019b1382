/*
 * Drives the date picker and the icon line edit of the login form as live widgets, reaching their
 * inner controls by object name. The date tests pass in a fixed day, so the lists of years and
 * months do not depend on the clock. They change the year or month box and check that the other
 * box, the selecteDate signal, checkSelection() and date() agree. The last test covers the line
 * edit's size, style, text and icon.
 */
#include "login/LineEditWithIcon.h"
#include "login/WidgetDate.h"
#include "tests/support/TestMain.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>

class TestFormWidgets : public QObject
{
    Q_OBJECT
private slots:
    void yearsAndMonths_data();
    void yearsAndMonths();
    void rememberedMonthComesBack();
    void monthAheadOfTodayIsDropped();
    void dateOnThePrompt();
    void lineEditKeepsSizeAndColour();
};

namespace {
// A day in May, so the current year offers five months and earlier years twelve.
const QDate kToday(2026, 5, 14);

// Includes the prompt, which is entry 0 in both boxes.
QStringList items(const QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}
} // namespace

void TestFormWidgets::yearsAndMonths_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<int>("months");
    // The months are counted without the prompt. While no year is chosen, the month box holds
    // nothing but its prompt.
    QTest::newRow("prompt") << QStringLiteral("选择年") << 0;
    QTest::newRow("this year") << QStringLiteral("2026") << 5;
    QTest::newRow("last year") << QStringLiteral("2025") << 12;
    QTest::newRow("first year") << QStringLiteral("1900") << 12;
}

void TestFormWidgets::yearsAndMonths()
{
    QFETCH(QString, year);
    QFETCH(int, months);
    WidgetDate date(nullptr, kToday);
    auto *years = date.findChild<QComboBox *>(QStringLiteral("comboBox_year"));
    auto *monthBox = date.findChild<QComboBox *>(QStringLiteral("comboBox_month"));
    QCOMPARE(years->itemText(0), QStringLiteral("选择年"));
    QCOMPARE(years->itemText(1), QStringLiteral("2026"));
    QCOMPARE(years->itemText(years->count() - 1), QStringLiteral("1900"));
    // One prompt and the 127 years from 2026 down to 1900 make 128 entries.
    QCOMPARE(years->count(), 1 + 2026 - 1900 + 1);

    // In a box that is not editable this selects the entry with that text and changes nothing if
    // there is none.
    years->setCurrentText(year);
    const QStringList list = items(monthBox);
    QCOMPARE(list.size(), months + 1);
    QCOMPARE(list.first(), QStringLiteral("选择月"));
    if (months > 0)
        QCOMPARE(list.last(), QString::number(months));
}

void TestFormWidgets::rememberedMonthComesBack()
{
    WidgetDate date(nullptr, kToday);
    auto *years = date.findChild<QComboBox *>(QStringLiteral("comboBox_year"));
    auto *months = date.findChild<QComboBox *>(QStringLiteral("comboBox_month"));
    years->setCurrentText(QStringLiteral("2015"));
    // Set up after the year was chosen, so it records only what the month and later changes send.
    QSignalSpy selected(&date, &WidgetDate::selecteDate);
    months->setCurrentText(QStringLiteral("3"));
    // takeLast() also removes the signal from the spy, so it is not mixed with those of the year
    // change below.
    QCOMPARE(selected.takeLast().at(0).toBool(), true);

    years->setCurrentText(QStringLiteral("2010"));
    // Changing the year refills the month box, which would lose the selection; month 3 exists in
    // 2010 and must be selected again.
    QCOMPARE(months->currentText(), QStringLiteral("3"));
    QVERIFY(!selected.isEmpty());
    QCOMPARE(selected.first().at(0).toBool(), false); // the prompt first, while the list is refilled
    QCOMPARE(selected.last().at(0).toBool(), true);
    QVERIFY(date.checkSelection());
    QCOMPARE(date.date(), QStringLiteral("2010/3"));
}

void TestFormWidgets::monthAheadOfTodayIsDropped()
{
    WidgetDate date(nullptr, kToday);
    auto *years = date.findChild<QComboBox *>(QStringLiteral("comboBox_year"));
    auto *months = date.findChild<QComboBox *>(QStringLiteral("comboBox_month"));
    years->setCurrentText(QStringLiteral("2015"));
    // September exists in 2015 but lies after May 2026, so the switch to 2026 must fall back to
    // the prompt and report an incomplete date.
    months->setCurrentText(QStringLiteral("9"));
    QSignalSpy selected(&date, &WidgetDate::selecteDate);
    years->setCurrentText(QStringLiteral("2026"));
    QCOMPARE(months->currentText(), QStringLiteral("选择月"));
    QCOMPARE(selected.last().at(0).toBool(), false);
    QVERIFY(!date.checkSelection());
}

void TestFormWidgets::dateOnThePrompt()
{
    WidgetDate date(nullptr, kToday);
    date.findChild<QComboBox *>(QStringLiteral("comboBox_year"))->setCurrentText(QStringLiteral("2015"));
    // date() joins the two texts as shown, prompt included, so its result is a date only while
    // checkSelection() is true.
    QCOMPARE(date.date(), QStringLiteral("2015/选择月"));
    QVERIFY(!date.checkSelection());
}

void TestFormWidgets::lineEditKeepsSizeAndColour()
{
    LineEditWithIcon edit;
    QCOMPARE(edit.size(), QSize(300, 48));
    QCOMPARE(edit.lineEdit()->placeholderText(), QStringLiteral("输入手机号"));
    edit.setFontSize(20);
    // Set after the font size, so the check of the style sheet also shows that the second call
    // keeps what the first one set.
    edit.setTextColor(QStringLiteral("#333333"));
    const QString sheet = edit.lineEdit()->styleSheet();
    QVERIFY2(sheet.contains(QStringLiteral("font-size:20px")) || sheet.contains(QStringLiteral("font-size: 20px")),
        qPrintable(sheet));
    QVERIFY2(sheet.contains(QStringLiteral("#333333")), qPrintable(sheet));
    // The new size must replace the old rule, not stand beside it.
    QVERIFY(!sheet.contains(QStringLiteral("18px")));

    edit.setText(QStringLiteral("15500000001"));
    QCOMPARE(edit.text(), QStringLiteral("15500000001"));
    edit.setEchoMode(QLineEdit::Password);
    QCOMPARE(edit.lineEdit()->echoMode(), QLineEdit::Password);
    // isVisible() is true only when the parents are shown too. Without show() the icon would count
    // as hidden from the start, and the check after hideIcon() would prove nothing.
    edit.show();
    auto *icon = edit.findChild<QLabel *>(QStringLiteral("label_icon"));
    QVERIFY(icon->isVisible());
    edit.hideIcon();
    QVERIFY(!icon->isVisible());
}

PELTO_QTEST_MAIN(TestFormWidgets)
#include "tst_formwidgets.moc"
