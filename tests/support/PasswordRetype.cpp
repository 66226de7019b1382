/*
 * Drives a QLineEdit with simulated keys, from a table that pairs the name of each way with the
 * function that performs it. passwordRetypeWays lists the names in table order, and retypePassword
 * looks one up and runs it, so a new row reaches both. The rows that paste overwrite the
 * application's clipboard and do not put it back.
 */
#include "tests/support/PasswordRetype.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

namespace pelto::test {

namespace {

using Retype = std::function<void(QLineEdit *, const QString &)>;

void pressTimes(QLineEdit *field, Qt::Key key, int times)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(field, key);
}

const std::vector<std::pair<QString, Retype>> &retypes()
{
    static const std::vector<std::pair<QString, Retype>> table {
        {QStringLiteral("select all, type"),
            [](QLineEdit *field, const QString &password) {
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(field, password);
            }},
        {QStringLiteral("one Backspace, type"),
            [](QLineEdit *field, const QString &password) {
                // These keys take away one character by themselves. In a plain QLineEdit showing 8
                // characters, 7 would stay in front of the typed password, so a full replacement
                // depends on the field's own reaction to the edit.
                QTest::keyClick(field, Qt::Key_End);
                QTest::keyClick(field, Qt::Key_Backspace);
                QTest::keyClicks(field, password);
            }},
        {QStringLiteral("Backspace over all, type"),
            [](QLineEdit *field, const QString &password) {
                QTest::keyClick(field, Qt::Key_End);
                // The length is taken once, before the first press. If the field empties itself
                // early, the remaining presses find nothing to delete.
                pressTimes(field, Qt::Key_Backspace, field->text().size());
                QTest::keyClicks(field, password);
            }},
        {QStringLiteral("Delete from the start, type"),
            [](QLineEdit *field, const QString &password) {
                QTest::keyClick(field, Qt::Key_Home);
                pressTimes(field, Qt::Key_Delete, field->text().size());
                QTest::keyClicks(field, password);
            }},
        {QStringLiteral("Shift+Home, Delete, type"),
            [](QLineEdit *field, const QString &password) {
                // Shift+Home selects from the cursor back to the start, so the cursor has to be at
                // the end for the selection to cover everything.
                QTest::keyClick(field, Qt::Key_End);
                QTest::keyClick(field, Qt::Key_Home, Qt::ShiftModifier);
                QTest::keyClick(field, Qt::Key_Delete);
                QTest::keyClicks(field, password);
            }},
        {QStringLiteral("select all, cut, type"),
            [](QLineEdit *field, const QString &password) {
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
                QTest::keyClicks(field, password);
            }},
        {QStringLiteral("select all, paste"),
            [](QLineEdit *field, const QString &password) {
                // The clipboard is filled before Ctrl+V reads it, and the selection makes the
                // paste replace the text instead of adding to it.
                QApplication::clipboard()->setText(password);
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            }},
        {QStringLiteral("type at the end"),
            [](QLineEdit *field, const QString &password) {
                QTest::keyClick(field, Qt::Key_End);
                QTest::keyClicks(field, password);
            }},
        {QStringLiteral("paste in the middle"),
            [](QLineEdit *field, const QString &password) {
                QApplication::clipboard()->setText(password);
                QTest::keyClick(field, Qt::Key_Home);
                // Half the length, rounded down: 8 characters give 4 presses, 7 give 3. The paste
                // lands between old characters and removes none of them itself.
                pressTimes(field, Qt::Key_Right, field->text().size() / 2);
                QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            }},
    };
    return table;
}

} // namespace

QStringList passwordRetypeWays()
{
    QStringList ways;
    for (const auto &retype : retypes())
        ways << retype.first;
    return ways;
}

void retypePassword(QLineEdit *field, const QString &way, const QString &password)
{
    field->setFocus();
    for (const auto &retype : retypes()) {
        if (retype.first == way) {
            retype.second(field, password);
            return;
        }
    }
    // QFAIL marks the running test as failed but returns from this function only, so the caller's
    // next lines still run.
    QFAIL(qPrintable(QStringLiteral("no way to retype called ") + way));
}

} // namespace pelto::test
