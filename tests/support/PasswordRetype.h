// The ways a person replaces what a password field shows, for the login windows' tests.
#pragma once

#include <QString>
#include <QStringList>

class QLineEdit;

namespace pelto::test {

// The names of the ways, one table row each.
QStringList passwordRetypeWays();
// Removes what the field shows the named way and puts password in its place, by keys and the clipboard.
void retypePassword(QLineEdit *field, const QString &way, const QString &password);

} // namespace pelto::test
