// The fixed order in which start-up creates and initialises the singleton managers.
#pragma once

#include "home/BaseCourseMainWidget.h"
#include "login/LoginWindowBase.h"

#include <QStringList>

#include <functional>

class BaseApplication;
class QWidget;

// Owns every process-wide service: creates them, before any is used, in the start order (with the
// hubs, records and transports that later constructors reach first), and deletes them in reverse.
// The program keeps one for the whole process; test programs get one from their main.
class ServiceOwner
{
public:
    // Called with the type's name each time the owner creates a service.
    using CreatedHook = std::function<void(const char *typeName)>;

    explicit ServiceOwner(CreatedHook created = {});
    ~ServiceOwner();
    ServiceOwner(const ServiceOwner &) = delete;
    ServiceOwner &operator=(const ServiceOwner &) = delete;

    // Creates the services that are missing, in order: those a run's shut-down released come back
    // for the next run in the same process.
    void createMissing();
    // The managed types, in creation order.
    static QStringList serviceNames();
    // Deletes every service that exists, in reverse creation order.
    static void destroyAll();
    // Deletes the named service and makes it again as the owner does; false when it is not one.
    static bool remake(const QString &typeName);

private:
    CreatedHook m_created;
};

// Registers every type that travels through queued signals; tests call it too.
void registerStartupMetaTypes();
// Gives the layers below what they need from above: the class a restart re-enters, the courseware
// views' player copy watch, the upgrade windows' hooks. Safe to call again.
void connectUpperLayerCallbacks();
// The hooks the program makes its main and login windows with: the restart state of this run, the
// role's login window for a logout, the web engine's cache clearing; the login window hands the main
// window's on to the main window it opens.
BaseCourseMainWidget::Hooks mainWindowHooks();
LoginWindowBase::Hooks loginWindowHooks();
// The role's login window after a logout: initialised, automatic login off, the stored record read.
QWidget *createLoginWindowForLogout();
// True when the server's app configuration switched freeze records on; the freeze watchdog asks it.
bool isFrozenDetectSwitchOn();
// Asks the helper daemon, through the command server, to upload the logs; the log collection calls it.
void requestLogUploadFromHelper();
// Rows shared by both roles, in order.
void runBaseStartOrder(BaseApplication &app);
// The role's own rows after the shared ones.
void runStudentStartOrder();
void runTeacherStartOrder();
