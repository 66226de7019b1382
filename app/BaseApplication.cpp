/*
 * Takes one role's program from construction to its login window, and ends it when a newer
 * instance asks. createApplication picks the role's object and calls init, which runs the start
 * order, carries old settings over and then builds the login window. A student's launch argument
 * is looked at before the start order as well as after the window is made. Meanwhile the quit
 * server turns a connection from the same user into signal_quit_app, whose slot closes the windows
 * and leaves the event loop.
 */
#include "app/BaseApplication.h"

#include "app/AppRestart.h"
#include "app/StartOrder.h"
#include "app/StudentApplication.h"
#include "app/TeacherApplication.h"
#include "classroom/WidgetClassRoom.h"
#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/EventRecord.h"
#include "core/LocalSocketDir.h"
#include "core/LogMask.h"
#include "core/LogUploadMgr.h"
#include "core/Paths.h"
#include "rtc/AVSDK.h"
#include "session/Supervision.h"
#include "widgets/BaseMainWidget.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSettings>
#include <QTimeZone>

#include <unistd.h>

// The server is a child object, so it stops listening when this one is destroyed. A request that
// arrives during start-up waits until an event loop runs.
BaseApplication::BaseApplication(QObject *parent)
    : QObject(parent)
    , m_quitServer(new QLocalServer(this))
{
    // Only this user's instances may ask this one to quit. Whenever this runs, an instance that
    // holds the name is exiting (a second plain start never gets here), so the name is taken over.
    LocalSocketDir::listen(m_quitServer, quitServerName(installRootDir()), "quit server");
    connect(m_quitServer, &QLocalServer::newConnection, this, &BaseApplication::slot_newConnection);
    connect(this, &BaseApplication::signal_quit_app, this, &BaseApplication::slot_receiveQuitMsg);
}

BaseApplication::~BaseApplication() = default;

QString BaseApplication::quitServerName(const QString &installRoot)
{
    // A hash of the install root gives every version folder of one installation the same name.
    const QByteArray digest = QCryptographicHash::hash(installRoot.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    // The uid keeps two users of one install root apart. Taking 16 of the digest's 40 hex digits
    // keeps the path short, since a Unix socket path has a small fixed limit.
    return LocalSocketDir::socketPath(
        QStringLiteral("pelto-quit-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest)));
}

bool BaseApplication::isQuitServerListening() const
{
    return m_quitServer->isListening();
}

LoginWindowBase *BaseApplication::loginWidget() const
{
    return m_login.data();
}

void BaseApplication::slot_newConnection()
{
    if (!m_quitServer->hasPendingConnections())
        return;
    QLocalSocket *socket = m_quitServer->nextPendingConnection();
    if (socket == nullptr)
        return;
    // The socket folder keeps other users out; the peer's credentials are checked as well, as the
    // command channel does, so a socket reachable by some other way still quits nothing.
    const bool sameUser = LocalSocketDir::isPeerOfSameUser(socket->socketDescriptor());
    // Closed only now, since the check above needs the descriptor of an open socket.
    socket->close();
    socket->deleteLater();
    if (!sameUser) {
        qWarning("quit server: refused a connection from another user");
        return;
    }
    // Sender and receiver are the same object, so slot_receiveQuitMsg has finished by the time
    // this returns.
    emit signal_quit_app();
}

void BaseApplication::slot_receiveQuitMsg()
{
    qInfo() << "quit App while receive msg from the another app that launched from web.";
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        auto *classRoom = qobject_cast<WidgetClassRoom *>(widget);
        if (classRoom && !classRoom->isHidden()) {
            qInfo() << "<AppRestart> found WidgetClassRoom.";
            classRoom->close();
            qInfo() << "<AppRestart> WidgetClassRoom closed, released resources.";
        }
    }
    BaseMainWidget::closeAllWindowsFromProgram();
    // decideExit turns 774 into return code -1 with no launcher arguments, so this instance ends
    // without starting another. The exit takes hold once control is back in the event loop.
    QCoreApplication::exit(774);
}

void BaseApplication::init(int argc, char *argv[])
{
    registerStartupMetaTypes();

    if (isStudentRole()) {
        qInfo("verify_code_login: argc: %d", argc);
        if (argc > 1) {
            qInfo("verify_code_login: argv0:%s", argv[0]);
            qInfo("verify_code_login argv2:%s", qUtf8Printable(maskSecrets(QString::fromLocal8Bit(argv[1]))));
            const QString argument = QString::fromLocal8Bit(argv[1]);
            // A web launch signs in with the stored session as a restart does, and the start order
            // below puts that session back only when the flag is already set; the login window
            // reads the launch's token and class later.
            if (argument.contains(QLatin1String("AppRestart:")) || argument.contains(QLatin1String("webLauncher/"))) {
                AppRestart::instance()->setAppRestart(true);
                qInfo("verify_code_login: setAppRestart true.");
            }
        }
    }

    initialize();
    migrateCarriedSettings();
    showLoginWidget(argc, argv);

    ActionLog::instance()->actionNormal(QStringLiteral("app_start"),
        isStudentRole() ? QStringLiteral("{StudentApplication}") : QStringLiteral("{TeacherApplication}"));
    EventRecord(201, QStringLiteral("app_launched")).write();
}

void BaseApplication::initialize()
{
    runBaseStartOrder(*this);
}

LoginWindowBase *BaseApplication::createTeacherLoginWidget()
{
    return nullptr;
}

LoginWindowBase *BaseApplication::createStudentLoginWidget()
{
    return nullptr;
}

// Copies the settings of an older install root, named in peltocarry.ini under data/oldPath, into
// the store of this one. A key in both stores takes the old value, and one found only in the new
// store stays.
void BaseApplication::migrateCarriedSettings()
{
    const QString carryPath = joinPath(dataRootDir(), QStringLiteral("peltocarry.ini"));
    if (!QFile::exists(carryPath))
        return;
    QString oldPath;
    {
        QSettings carry(carryPath, QSettings::IniFormat);
        oldPath = carry.value(QStringLiteral("data/oldPath")).toString();
    }
    qInfo().noquote() << "carry oldpath exist:" << oldPath;
    if (oldPath.endsWith(QLatin1Char('/')))
        oldPath.chop(1);

    // With equal roots both stores would be the same settings, and the clear below would erase
    // them.
    if (!oldPath.isEmpty() && oldPath != installRootDir()) {
        auto oldStore = ConfigFile::openStore(oldPath);
        auto newStore = ConfigFile::openStore(installRootDir());
        const QStringList keys = oldStore->allKeys();
        for (const QString &key : keys)
            newStore->setValue(key, oldStore->value(key));
        // QSettings writes lazily; without this the status tested below would not yet tell of a
        // failed write.
        newStore->sync();
        ConfigFile::restrictToOwner(*newStore);
        // Cleared only once the copy is safely written.
        if (newStore->status() == QSettings::NoError) {
            oldStore->clear();
            oldStore->sync();
        }
    }
    if (!QFile::remove(carryPath))
        qCritical() << "remove carry ini error";
}

void BaseApplication::showLoginWidget(int argc, char *argv[])
{
    LoginWindowBase *login = isStudentRole() ? createStudentLoginWidget() : createTeacherLoginWidget();
    if (!login) {
        qCritical() << (isStudentRole() ? "basestudentloginwidget is null" : "baseloginwidget is null");
        return;
    }
    m_login = login;
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->init();

    qInfo("<supervision> argc count:%d", argc);
    if (argc > 1) {
        const QString argument = QString::fromLocal8Bit(argv[1]);
        qInfo("<supervision> argv1:%s", argv[0]);
        qInfo("<supervision> argv2:%s", qUtf8Printable(maskSecrets(argument)));
        // The three tests are independent and run in this order, so the last match decides: a
        // restart argument that also holds webLauncher/ ends as a web launch with that launch's
        // class id.
        if (argument.contains(QLatin1String("supervisionClass/"))) {
            login->setShouldAutoLogin(false);
            analysisSupervisionParameter(argument);
        }
        if (argument.contains(QLatin1String("AppRestart:"))) {
            qInfo().noquote()
                << QStringLiteral("<AppRestart> restart application, parameter:%1").arg(maskSecrets(argument));
            login->setShouldAutoLogin(true);
            AppRestart::instance()->setRestartArgument(argument);
            // For a student init has already done this; for a teacher the flag is first set here,
            // after the start order has run.
            AppRestart::instance()->setAppRestart(true);
        }
        if (argument.contains(QLatin1String("webLauncher/"))) {
            qInfo().noquote()
                << QStringLiteral("<AppRestart> launch from web, parameter:%1").arg(maskSecrets(argument));
            login->setShouldAutoLogin(true);
            AppRestart::instance()->parseWebLaunch(argument);
            AppRestart::instance()->setAppRestart(true);
        }
    }
    // Comes after the argument is handled, so the auto-login choice made above is already set when
    // the window reads its login info.
    login->readLoginInfo();
    login->show();
}

QString BaseApplication::utcOffsetText()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Integer division drops part hours towards zero: 19800 seconds (+05:30) gives 5 and the text
    // +5, while -12600 gives -3. Daylight saving is not in the standard offset.
    const int hours = zone.standardTimeOffset(QDateTime::currentDateTime()) / 3600;
    return (hours >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(qAbs(hours));
}

QString BaseApplication::agoraLogFilePath()
{
    // The log collection names the engine's first log file, so that it knows which one is live.
    return LogUploadMgr::instance()->startAgoraLogFile();
}

QString BaseApplication::agoraRtmLogFilePath()
{
    return joinPath(logDir(),
        QStringLiteral("agora_rtm_%1_%2_utc%3.log")
            .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))
            .arg(QDateTime::currentMSecsSinceEpoch())
            .arg(utcOffsetText()));
}

QString BaseApplication::tencentImLogPath()
{
    // Month and day are not padded, so 3 May appears as 5-3; the milliseconds tell apart runs of
    // one day.
    const QDate today = QDate::currentDate();
    const QString name = QStringLiteral("%1-%2-%3-%4")
                             .arg(today.year())
                             .arg(today.month())
                             .arg(today.day())
                             .arg(QDateTime::currentMSecsSinceEpoch());
    return joinPath(tencentLogsDir(), name);
}

// Each call asks for the engine log file again and stamps the IM path with the current time, so a
// caller that needs the same paths twice has to keep the text.
QString BaseApplication::sdkLogDirJson()
{
    QJsonObject dirs;
    dirs.insert(QStringLiteral("agoraLogDir"), agoraLogFilePath());
    dirs.insert(QStringLiteral("tencentLogDir"), logDir());
    dirs.insert(QStringLiteral("tencentImLogDir"), tencentImLogPath());
    return QString::fromUtf8(QJsonDocument(dirs).toJson());
}

BaseApplication *createApplication(int argc, char *argv[])
{
    BaseApplication *app = isStudentRole() ? static_cast<BaseApplication *>(new StudentApplication)
                                           : static_cast<BaseApplication *>(new TeacherApplication);
    // Kept out of the constructor because a virtual call made while BaseApplication is being built
    // would not reach the role's overrides. The caller owns the returned object.
    app->init(argc, argv);
    return app;
}
