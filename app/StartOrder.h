// The fixed order in which start-up creates and initialises the singleton managers.
#pragma once

class BaseApplication;

// Registers every type that travels through queued signals; tests call it too.
void registerStartupMetaTypes();
// Rows shared by both roles, in order.
void runBaseStartOrder(BaseApplication &app);
// The role's own rows after the shared ones.
void runStudentStartOrder();
void runTeacherStartOrder();
