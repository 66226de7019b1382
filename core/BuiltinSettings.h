// Accessors of the built-in, read-only settings file that fixes a build's role and environment.
#pragma once

#include <QString>

// 0 for the develop environment, 2 for any other.
int apiEnvType();
bool isStudentRole();
bool isOneFileLog();
bool isTempLog();
QString appVersion();
// The public host the settings window's network test probes for the local node.
QString builtinPublicHost();
// The customer-service number the device check shows when a device fails.
QString customerServicePhone();
// The web host of the outside meeting service whose pages classes held there open ("https://host"):
// "host" of the "Meeting" group when a built-in settings file sets it, else the service's own host.
QString meetingHost();
// The account profile page whose link the in-client web windows refuse to follow when clicked.
QString blockedProfileUrl();
// "12" in the student role, "13" in the teacher role.
QString roleCode();

// The application ids this deployment was issued for: the Agora one (shared by the media engine and
// the messaging service) and the Tencent-kind one (shared by the IM service and the media engine).
QString agoraAppId();
quint64 tencentImAppId();

// Tests only: reads the built-in settings from another file (an empty path restores the
// resource). Production code never calls it.
void setBuiltinSettingsFileForTesting(const QString &path);
