// The fixed order in which start-up creates and initialises the singleton managers.
#pragma once

class BaseApplication;
class QWidget;

// Registers every type that travels through queued signals; tests call it too.
void registerStartupMetaTypes();
// Gives the foundation what it needs from the layers above it: the class context's freeze-dump
// switch, the helper channel for log uploads, and the class a restart re-enters. Safe to call again.
void connectUpperLayerCallbacks();
// The role's login window after a logout: initialised, automatic login off, the stored record read.
QWidget *createLoginWindowForLogout();
// True when the server's app configuration switched freeze records on.
bool isFrozenDetectSwitchOn();
// Rows shared by both roles, in order.
void runBaseStartOrder(BaseApplication &app);
// The role's own rows after the shared ones.
void runStudentStartOrder();
void runTeacherStartOrder();
