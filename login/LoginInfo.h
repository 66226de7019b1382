// The stored login record of both login windows.
#pragma once

#include <QString>

struct LoginInfo
{
    QString username;
    // Always written empty: the password is never stored (a remembered digest lives in RememberedLogin).
    // A record from before that rule may still carry one; the window rewrites it at once.
    QString password;
    int shouldRememberPassword = 0;
    int shouldAutoLogin = 0;
    QString avatarUrl;
};

// Fills the fields whose keys are present; false, with a critical log, when the text is not a JSON object.
bool loginInfoFromJson(const QString &json, LoginInfo &info);
// One compact JSON object, keys in alphabetical order.
QString loginInfoToJson(const LoginInfo &info);

// The stored record (user settings, group "user", key "login"); empty when none.
QString readStoredLoginRecord();
void writeStoredLoginRecord(const LoginInfo &info);
