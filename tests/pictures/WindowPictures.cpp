// Opens the windows a new user meets outside the class (login, registration, settings, device
// checks, the title bar) with sample devices and saves what the screen shows of each as a PNG, so a
// person can look at them without logging in. Run under a virtual display through
// scripts/window-pictures.sh. Usage: pelto-windowpictures <output folder>.
#include "app/StartOrder.h"
#include "classroom/WidgetTitleBar.h"
#include "core/BuiltinSettings.h"
#include "core/LanguageInternationalization.h"
#include "core/Translatelanguage.h"
#include "device/DeviceDetectingWidget.h"
#include "device/QDeviceDetectingWidget.h"
#include "device/QPeltoSettingWidget.h"
#include "device/SettingWidget.h"
#include "home/StudentHomePage.h"
#include "login/WidgetRegister.h"
#include "login/WidgetResetPassword.h"
#include "login/studentloginwidget.h"
#include "login/teacherloginwidget.h"
#include "rtc/AVSDK.h"
#include "session/StudentCurrentUser.h"
#include "tests/device/DeviceFixture.h"
#include "tests/support/TempDataRoot.h"
#include "tests/support/TestMain.h"
#include "widgets/QPeltoShadeWidget.h"
#include "widgets/StyleSheetHelper.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTime>

#include <cstdio>
#include <functional>

using namespace pelto::test;

namespace {

// Two rounds take the pictures, the student role first and then the teacher role, each as a body
// run by withDevices while a DeviceFixture with three sample devices is alive. A body builds a
// window, places it, hands it to shoot and deletes it before the next one, because shoot copies a
// piece of the screen and a window left open could cover the next. click moves a window on to
// another page by the object name of a button. main has to set this folder, the texts, the clock
// and the style sheet before the first window is built, since shoot and the windows rely on them.
QString g_outDir;

// What the display shows in the window's place: translucent corners come out as the screen does.
void shoot(QWidget *window, const QString &name)
{
    window->show();
    window->raise();
    if (!QTest::qWaitForWindowExposed(window))
        std::fprintf(stderr, "%s was not shown\n", qPrintable(name));
    // Exposed means the window system has mapped the window; the extra 300 ms runs the event loop
    // so that pending layout and painting reach the screen before it is copied.
    QTest::qWait(300);
    // The frame rather than the client area, in screen coordinates, because window id 0 below
    // stands for the whole desktop.
    const QRect frame = window->frameGeometry();
    const QPixmap shot
        = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const QString path = QDir(g_outDir).filePath(name + QStringLiteral(".png"));
    // A picture that can't be written is reported and the run goes on, so one bad name doesn't
    // cost the others.
    if (!shot.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

void click(QWidget *window, const char *name)
{
    // The search covers nested children too. A name that matches no QPushButton is passed over
    // without a message, so a renamed button shows up as a second picture of the unchanged page.
    if (auto *button = window->findChild<QPushButton *>(QLatin1String(name)))
        button->click();
    // Runs the event loop, so work the click has queued is done before the next picture.
    QTest::qWait(100);
}

void withDevices(const std::function<void()> &body, bool student)
{
    // The fixture lives until the body returns, so a body deletes its windows itself, while the
    // devices still exist.
    DeviceFixture fixture;
    fixture.useRole(student);
    fixture.setDevices(PELTO_DEVICE_SPEAKER, {deviceInfo("s1", "Speakers (built-in)")});
    fixture.setDevices(PELTO_DEVICE_MICROPHONE, {deviceInfo("m1", "Headset microphone")});
    fixture.setDevices(PELTO_DEVICE_CAMERA, {deviceInfo("c1", "USB camera")});
    // Role and device lists are set first, so start already finds them.
    fixture.start();
    body();
}

void titleBar(const QString &name, ClassRole role)
{
    QWidget window;
    window.resize(1024, 60);
    // The window owns the bar and destroys it when this function returns.
    auto *bar = new WidgetTitleBar(&window, role);
    // The bar takes 40 of the window's 60 pixels, leaving a 20 pixel strip that shows its lower
    // edge.
    bar->setGeometry(0, 0, 1024, 40);
    window.move(0, 0);
    shoot(&window, name);
}

} // namespace

int main(int argc, char *argv[])
{
    // Declared before the application, so it is destroyed after it: locals go in reverse order.
    TempDataRoot dataRoot;
    QApplication app(argc, argv);
    initTestEnvironment();
    // Qt can carry a custom type through a queued signal only once the type is registered, so both
    // registrations come before the first window.
    registerStartupMetaTypes();
    AVSDK::registerSdkMetaTypes();
    // Checked after QApplication is built, because it takes Qt's own options out of argc and argv;
    // what is left at argv[1] is the folder.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    g_outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_outDir);
    // The macro has to expand to a plain string literal, as QStringLiteral can't take a variable.
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    // The sheet the program starts with: students get the day or the night skin.
    const bool night = qEnvironmentVariableIsSet("PELTO_PICTURES_NIGHT");
    // The windows that pick their pictures by the hour see noon or eight in the evening.
    TestServices::clock().setLocalTime(QTime(night ? 20 : 12, 0));
    // Only the presence of PELTO_PICTURES_NIGHT counts, so even a value of 0 gives the night skin.
    // The role asked here is the one in force before withDevices sets its own.
    app.setStyleSheet(StyleSheetHelper::readSheet(
        isStudentRole() ? StyleSheetHelper::dayNightSheetPath(!night) : QStringLiteral(":/qss/main.qss")));

    withDevices(
        [] {
            // The student role reads the Chinese catalogue, as the program does.
            LanguageInternationalization::instance()->init();
            auto *login = new studentloginwidget(LoginWindowBase::Hooks());
            login->init();
            login->move(40, 40);
            shoot(login, QStringLiteral("login-student"));
            click(login, "btnLoginMode");
            // Called directly, so the picture has the countdown running without the window's own
            // button being pressed.
            login->startCodeCountDown();
            shoot(login, QStringLiteral("login-student-sms"));
            delete login;

            for (int reset = 0; reset < 2; ++reset) {
                // The casts give both branches of the conditional the same type; without them two
                // unrelated pointer types wouldn't compile.
                RegisterDialogBase *dialog = reset ? static_cast<RegisterDialogBase *>(new WidgetResetPassword)
                                                   : static_cast<RegisterDialogBase *>(new WidgetRegister);
                dialog->showOver(nullptr);
                const QString base = reset ? QStringLiteral("reset") : QStringLiteral("register");
                for (int page = 0; page < dialog->stack()->count(); ++page) {
                    dialog->stack()->setCurrentIndex(page);
                    // Pages count from 0 and file names from 1: page 0 of the first dialog becomes
                    // register-1.png.
                    shoot(dialog, base + QStringLiteral("-%1").arg(page + 1));
                }
                if (!reset) {
                    // The loop above ended on the last page, and the birthday field is wanted on
                    // the first.
                    dialog->stack()->setCurrentIndex(0);
                    if (auto *birthday = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_birthday")))
                        QTest::mouseClick(birthday, Qt::LeftButton);
                    shoot(dialog, QStringLiteral("register-1-birthday"));
                }
                delete dialog;
            }

            auto *settings = new SettingWidget;
            settings->move(40, 40);
            shoot(settings, QStringLiteral("settings"));
            for (const char *page : {"pushButtonFile", "btnNetworkTest", "pushButtonAbout", "pushButtonDevice"}) {
                // The button's name also ends the file name, as in settings-btnNetworkTest.png.
                click(settings, page);
                shoot(settings, QStringLiteral("settings-") + QLatin1String(page));
            }
            delete settings;

            auto *panel = new QPeltoSettingWidget;
            panel->move(40, 40);
            shoot(panel, QStringLiteral("settingspanel"));
            for (const char *page : {"fileMgrButton", "verInforButton"}) {
                click(panel, page);
                shoot(panel, QStringLiteral("settingspanel-") + QLatin1String(page));
            }
            delete panel;

            auto *shade = new QPeltoShadeWidget;
            // The shade is the wizard's parent, so deleting the shade below frees both.
            auto *wizard = new QDeviceDetectingWidget(shade);
            shade->resize(1024, 700);
            shade->move(0, 0);
            shade->show();
            wizard->show();
            // The steps open in turn as each is answered.
            const char *answers[] = {"hearOkPushButton", "microOkButton", "camraOkBtn", nullptr};
            // Each step is pictured before it is answered. Four pictures need three answers, and
            // the null entry ends the row without a click.
            for (int step = 0; step < 4; ++step) {
                shoot(shade, QStringLiteral("devicecheck-step%1").arg(step + 1));
                if (answers[step])
                    click(wizard, answers[step]);
            }
            delete shade;

            titleBar(QStringLiteral("titlebar-student"), ClassRole::Student);

            // A student just registered: a name, no picture yet.
            StudentUserInfo newcomer;
            newcomer.id = QStringLiteral("29001");
            newcomer.nickname = QStringLiteral("15500000042");
            newcomer.mobile = newcomer.nickname;
            // Set before the page is built, so the page can find the user from its constructor on.
            StudentCurrentUser::instance()->setUserInfo(newcomer);
            auto *home = new StudentHomePage(BaseCourseMainWidget::Hooks());
            home->move(0, 0);
            shoot(home, QStringLiteral("home-newcomer"));
            delete home;
        },
        true);
    withDevices(
        [] {
            auto *login = new teacherloginwidget(LoginWindowBase::Hooks());
            login->init();
            login->move(40, 40);
            shoot(login, QStringLiteral("login-teacher"));
            delete login;

            auto *page = new DeviceDetectingWidget;
            page->move(40, 40);
            shoot(page, QStringLiteral("devicetest-teacher"));
            delete page;

            titleBar(QStringLiteral("titlebar-teacher"), ClassRole::Teacher);
        },
        false);
    return 0;
}
