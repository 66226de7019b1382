// The program as a user's machine runs it (its own main, start order, login and main windows), with the
// built-in settings of a develop build, so that dev_config.ini beside it points it at the test's servers.
// It prints "class window <id>" once a class window of that class is on screen, and "messaging signed in" once
// the class's broker took its sign-in, for the test to wait on.
// With PELTO_WEBLAUNCH_SIGN_IN set to "<phone> <password>" it types them into the login window as a person
// does, once, and presses 登录; then it closes the first device check with its × once it shows, and prints
// "device check closed".
#include "app/AppMain.h"
#include "app/BaseApplication.h"
#include "app/WebEngineLoader.h"
#include "classroom/WidgetClassRoom.h"
#include "core/BuiltinSettings.h"
#include "device/QDeviceDetectingWidget.h"
#include "login/LoginWindowBase.h"
#include "rtc/AVSDK.h"
#include "rtc/AgoraSDK.h"
#include "rtc/DeviceDetectingUtil.h"
#include "rtc/SDKGroup.h"
#include "signal/MqttImSdk.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

void reportClassWindow()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    auto shown = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, shown] {
        if (*shown) {
            // The class's messages flow once its broker has taken the sign-in.
            if (MqttImSdk::instance()->isConnected()) {
                std::printf("messaging signed in\n");
                std::fflush(stdout);
                timer->stop();
            }
            return;
        }
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            auto *room = qobject_cast<WidgetClassRoom *>(window);
            if (room && room->isVisible() && !room->classId().isEmpty()) {
                std::printf("class window %s\n", qUtf8Printable(room->classId()));
                std::fflush(stdout);
                *shown = true;
                return;
            }
        }
    });
    timer->start(100);
}

// Closes the first device check with its × as soon as it is on screen, once.
void closeFirstDeviceCheck()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        const auto widgets = QApplication::allWidgets();
        for (QWidget *widget : widgets) {
            auto *check = qobject_cast<QDeviceDetectingWidget *>(widget);
            if (check == nullptr || !check->isVisible())
                continue;
            auto *close = check->findChild<QPushButton *>(QStringLiteral("btnClose"));
            if (close == nullptr || !close->isVisible())
                continue;
            timer->stop();
            QTest::mouseClick(close, Qt::LeftButton);
            std::printf("device check closed\n");
            std::fflush(stdout);
            return;
        }
    });
    timer->start(100);
}

// Types the phone number and password into the login window's form once it waits for them, then clicks 登录.
void typeSignIn()
{
    const QStringList typed = qEnvironmentVariable("PELTO_WEBLAUNCH_SIGN_IN").split(QLatin1Char(' '));
    if (typed.size() != 2)
        return;
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, typed] {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            auto *login = qobject_cast<LoginWindowBase *>(window);
            if (login == nullptr || !login->isVisible() || !QTest::qWaitForWindowExposed(login, 0))
                continue;
            auto *pages = login->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
            QWidget *phoneField = login->findChild<QWidget *>(QStringLiteral("editMobile"));
            auto *phone = phoneField ? phoneField->findChild<QLineEdit *>() : nullptr;
            auto *password = login->findChild<QLineEdit *>(QStringLiteral("editPassword"));
            auto *button = login->findChild<QPushButton *>(QStringLiteral("btnLogin"));
            if (!pages || pages->currentIndex() != 0 || !phone || !password || !button || !button->isVisible())
                continue;
            timer->stop();
            std::printf("typing the sign-in\n");
            std::fflush(stdout);
            QTest::mouseClick(phone, Qt::LeftButton);
            QTest::keyClicks(phone, typed.at(0));
            QTest::mouseClick(password, Qt::LeftButton);
            QTest::keyClicks(password, typed.at(1));
            QTest::mouseClick(button, Qt::LeftButton);
            closeFirstDeviceCheck();
            return;
        }
    });
    timer->start(100);
}

// A local run has no issued application id (scripts/run.sh builds one in; this build has none): the
// engines get the placeholder a develop run uses, once the start order has run, and the devices are
// read again from them, before the sign-in's answer opens the main window.
void useDevelopEngines()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        for (int kind : {1, 4}) {
            AVSDK::SDKGroup::registerEngineFactory(kind, [kind](AVSDK::SDKCore) -> ISDKEngine * {
                auto *engine = new AgoraSDK(kind == 4);
                engine->setAppId(QStringLiteral("00000000000000000000000000000001"));
                return engine;
            });
        }
        AVSDK::init(BaseApplication::sdkLogDirJson());
        DeviceDetectingUtil::instance()->init();
    });
}

void setUpRun()
{
    reportClassWindow();
    typeSignIn();
    useDevelopEngines();
}

} // namespace

// Runs as each application object of the program is made.
Q_COREAPP_STARTUP_FUNCTION(setUpRun)

int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(builtin);
    // A develop build of the student's program, kept in this run's own home.
    const QString builtin = QDir::home().filePath(QStringLiteral("builtin-of-weblaunch-host.ini"));
    {
        QSettings ini(builtin, QSettings::IniFormat);
        ini.setValue(QStringLiteral("EnvConfig/env"), QStringLiteral("develop"));
        ini.setValue(QStringLiteral("EnvConfig/role"), QStringLiteral("student"));
        ini.setValue(QStringLiteral("App/version"), appVersion());
        ini.sync();
    }
    setBuiltinSettingsFileForTesting(builtin);
    WebEngineLoader::installHooks();
    return AppMain::run(argc, argv);
}
