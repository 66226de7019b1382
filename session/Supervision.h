// Launch parameters of a supervision start: a watcher enters a running class without taking part.
#pragma once

#include <QString>

// Reads a "supervisionClass/" launch argument; anything else leaves the parameters untouched.
void analysisSupervisionParameter(const QString &argument);
bool isSupervision();
QString getSupervisionToken();
QString getSupervisionClassId();
// Tests only.
void resetSupervisionForTesting();
