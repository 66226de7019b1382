/*
 * Runs one member of a class, teacher or student, on a test's orders: commands come in as lines on
 * stdin and each is answered with one line of JSON on stdout. start() sets up the program's
 * managers, logs in, waits for the class window and only then listens to stdin. onStdin() then
 * splits a line, run() picks the step and answer() prints what it returned. Most steps press the
 * program's own buttons or call its slots, while observed() gathers state from the windows and
 * from lists that signal handlers fill. Windows come and go, so steps look them up afresh and test
 * for null.
 */
#include "tests/e2e/ClassDriver.h"

#include "app/AppMain.h"
#include "app/StartOrder.h"
#include "chat/WidgetChat.h"
#include "chat/WidgetChatBase.h"
#include "chat/WidgetChatDisplay.h"
#include "chat/WidgetCommonExpression.h"
#include "chat/WidgetHelpdeskTeacher.h"
#include "chat/WidgetSendHelpdeskMsgSuccess.h"
#include "classroom/ClassFunctionControl.h"
#include "classroom/ClassMaterialChange.h"
#include "classroom/ClassPraise.h"
#include "classroom/ClassSession.h"
#include "classroom/ClassWidget.h"
#include "classroom/NetworkDisconnect.h"
#include "classroom/StudentClassWidget.h"
#include "classroom/TeacherClassWidget.h"
#include "classroom/WidgetBigVideo.h"
#include "classroom/WidgetClassRoom.h"
#include "classroom/WidgetLargeVideoGuide.h"
#include "classroom/WidgetTitleBar.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/BuiltinSettings.h"
#include "core/GlobalDataMgr.h"
#include "core/Singleton.h"
#include "core/Translatelanguage.h"
#include "device/CNsLookup.h"
#include "home/CourseMainWidget.h"
#include "home/TeacherCourseMainWidget.h"
#include "media/ListItemTeacherVideo.h"
#include "media/ListItemTeacherVideoNotDownloaded.h"
#include "media/StudentVideoPlayerWidget.h"
#include "media/TeacherVideoListWidget.h"
#include "media/TeacherVideoPlayerWidget.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/StudentApis.h"
#include "net/TeacherApis.h"
#include "platform/im/ImBackend.h"
#include "platform/media/AVError.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/LocalMixingPlayer.h"
#include "platform/rtc/synthetic/SyntheticRtc.h"
#include "platform/rtm/RtmBackend.h"
#include "protocol/ChatMessage.h"
#include "protocol/ClassKickOut.h"
#include "protocol/RequestDeivceInfo.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/AVSDK.h"
#include "rtc/AgoraSDK.h"
#include "rtc/DeviceDetectingUtil.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "rtc/TencentSDK.h"
#include "session/GlobalCurrentUser.h"
#include "session/LoginFlow.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"
#include "session/TeacherUid.h"
#include "session/UserList.h"
#include "signal/AgoraIMRtmMgr.h"
#include "signal/MqttImSdk.h"
#include "signal/TencentIMSdk.h"
#include "tests/e2e/ClassDriverDialogs.h"
#include "tests/support/TestCertificates.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/BoardCatchUp.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/DrawingRules.h"
#include "whiteboard/TextInputBox.h"
#include "whiteboard/TextUnit.h"
#include "whiteboard/WidgetWhiteBoard.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/StyleSheetHelper.h"
#include "widgets/UserCheckBox.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// Every wait of the driver ends by then; the test's own waits are a little longer.
constexpr int kWaitMs = 15000;

// Guards s_commandSendersLine between noteLogLine(), which writes it, and joinState(), which reads
// it; a log line need not come from the thread that runs the commands.
QMutex s_logMutex;
// The latest log line with the prefix noteLogLine() looks for. A newer one replaces it, and it
// stays empty until the first has come.
QString s_commandSendersLine;
// The media engine this member's program made, for the steps that act as its channel.
QPointer<AgoraSDK> s_mediaEngine;

// Runs the event loop until done() holds or the time is up; whether it holds.
bool waitFor(const std::function<bool()> &done, int timeoutMs = kWaitMs)
{
    // Tried before any timer or loop exists, so a state that already holds costs no wait and lets
    // no events run.
    if (done())
        return true;
    // The loop is nested: the program's timers, signals and posted events go on being handled
    // during the wait. A widget the caller holds can therefore be deleted in the meantime, which
    // is why several callers test their pointers inside done().
    QEventLoop loop;
    QTimer poll;
    QTimer limit;
    // done() runs again and again from inside the event loop, so it has to be quick and harmless
    // to repeat. Some callers also use it to fill a variable they captured by reference.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // At the time limit the loop ends in the same way as on success; the return value tells the
    // two apart.
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A try every 20 ms makes at most about 750 tries within the default 15000 ms.
    poll.start(20);
    limit.setSingleShot(true);
    limit.start(timeoutMs);
    loop.exec();
    // Asked once more because the loop's end does not say which timer ended it. A state that came
    // true right at the limit still counts, and one that held for a moment but has gone again does
    // not.
    return done();
}

// A rectangle as "x,y,width,height".
QString rectText(const QRect &r)
{
    // Gives the size, not the right and bottom edges: a rectangle at 10,20 that is 300 wide and
    // 200 high becomes "10,20,300,200".
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Keeps order and repeats, so a uid that was heard twice stands twice in the answer. An empty list
// gives an empty array, not null.
QJsonArray toArray(const QStringList &list)
{
    QJsonArray out;
    for (const QString &s : list)
        out.append(s);
    return out;
}

// A name QColor does not know, the empty one included, falls back to black, so a drawing command
// without a colour still draws something visible.
QColor strokeColor(const QString &name)
{
    const QColor color(name);
    return color.isValid() ? color : QColor(Qt::black);
}

} // namespace

// Only keeps the options. Whatever can fail is left to start(), which can report it; a constructor
// could not.
ClassDriver::ClassDriver(DriverOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{ }

ClassDriver::~ClassDriver()
{
    // The windows first, then the clients and engines they used, while the application still exists.
    if (m_room)
        delete m_room.data();
    // The main window goes after the class window it opened. m_room is a guarded pointer, so it
    // reads null once its window is deleted, whoever deletes it.
    m_main.reset();
    // Objects handed to deleteLater() would wait for an event loop that no longer runs here. They
    // are deleted now, while the singletons destroyed below still exist for their destructors.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // As the program ends.
    MqttImSdk::instance()->shutDown();
    // The singletons go only after the widgets, and the MQTT client is shut down before its own
    // object is destroyed.
    Singleton<MqttImSdk>::destroy();
    Singleton<AgoraIMRtmMgr>::destroy();
    Singleton<TencentIMSdk>::destroy();
    Singleton<SDKProxy>::destroy();
    // Drops the factories that start() registered, after the proxy has gone, so nothing is left
    // that could make another engine.
    AVSDK::SDKGroup::clearEngineFactories();
    SdkMemory::reset();
    Singleton<HttpMgr>::destroy();
}

// Can be given any log line. The prefix is compared before the lock is taken, so lines of no
// interest do not wait for the mutex.
void ClassDriver::noteLogLine(const QString &line)
{
    if (!line.startsWith(QLatin1String("command senders of class ")))
        return;
    QMutexLocker lock(&s_logMutex);
    s_commandSendersLine = line;
}

// Brings the member from nothing to a class window on the screen. On false, *error holds the
// reason and what was set up so far stays in place for the destructor to take down. The order
// counts: settings, name resolver and question handler come before the managers, the managers
// before the login, and the login before the main window.
bool ClassDriver::start(QString *error)
{
    // The built-in settings of a develop build of the role, kept in this member's own data root.
    const QString builtin = QDir::home().filePath(QStringLiteral("builtin-of-driver.ini"));
    {
        // The inner block ends the settings object before its path is handed on, and sync() writes
        // the values out, so whoever opens the file next finds them there.
        QSettings ini(builtin, QSettings::IniFormat);
        ini.setValue(QStringLiteral("EnvConfig/env"), QStringLiteral("develop"));
        ini.setValue(QStringLiteral("EnvConfig/role"), m_options.role);
        ini.setValue(QStringLiteral("App/version"), appVersion());
        ini.sync();
    }
    // Done before the managers further down are initialised, so that settings they read come from
    // this member's file.
    setBuiltinSettingsFileForTesting(builtin);
    // The windows wear the sheet the program puts on them at start, so that pictures show what a person sees.
    qApp->setStyleSheet(AppMain::styleSheetFor(!isTeacher(), StyleSheetHelper::localTime().hour()));
    pelto::test::trustTestCa();
    // The resolver ignores the name it is asked for and gives the loopback address for each, so
    // name lookups made through it stay on this machine.
    CNsLookup::setResolverForTesting([](const QString &) { return QStringLiteral("127.0.0.1"); });
#ifdef PELTO_SHIPPED_LANGUAGES_DOC
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
#endif
    // A person would answer the program's questions with yes; this member does so at once.
    MessageBoxGate::setHandler([](const MessageBoxGate::Request &) { return QMessageBox::Yes; });

    // As the program starts: no RTM or IM service, every classroom message over MQTT.
    rtmstandin::installRtmBackend(nullptr);
    imstandin::installImBackend(nullptr);
    registerStartupMetaTypes();
    TencentSDK::registerEngineFactory();
    // A local run has no issued application id: the placeholder a develop run uses.
    AVSDK::SDKGroup::registerEngineFactory(1, [](AVSDK::SDKCore) -> ISDKEngine * {
        // The factory runs when the SDK layer wants an engine, not here. Until then s_mediaEngine
        // is null and flapMediaJoin() answers with an error.
        auto *engine = new AgoraSDK(false);
        engine->setAppId(QStringLiteral("00000000000000000000000000000001"));
        // A later engine replaces an earlier one. The QPointer does not own it and turns null when
        // the engine is deleted, so no step acts on a dead one.
        s_mediaEngine = engine;
        return engine;
    });
    const QString logDir = QDir::home().filePath(QStringLiteral("logs"));
    QDir().mkpath(logDir);
    // Both places of %1 are filled by the one arg() call: a log folder /home/a/logs gives
    // /home/a/logs/agora.log for the first key and the folder itself for the second.
    AVSDK::init(QStringLiteral(R"({"agoraLogDir":"%1/agora.log","tencentLogDir":"%1"})").arg(logDir));
    // A develop run hears the material the stand-in engines mix; so does this member.
    (new QtAV::LocalMixingPlayer(this))->install();
    // By now the backends, the engine factories and the log folder are in place, so the managers
    // initialise against them and not against whatever they would find otherwise.
    HttpMgr::instance()->init();
    DeviceDetectingUtil::instance()->init();
    AgoraIMRtmMgr::instance()->init(logDir + QStringLiteral("/rtm.log"));
    TencentIMSdk::instance()->init(logDir);
    SendAndReceiveMsg::instance()->init();
    GlobalDataMgr::instance()->init();
    if (isTeacher())
        runTeacherStartOrder();
    else
        runStudentStartOrder();

    // The login call of the role's login window, and what that window does with the answer.
    QObject owner;
    // owner is also the context of the two connections below. When start() returns it is destroyed
    // and the connections go with it, so a late reply cannot write to the local variables the
    // lambdas refer to.
    EntityNetworkReplyHolder *holder = isTeacher()
        ? TeacherApis::instance()->login(&owner, m_options.userName, m_options.password)
        : StudentApis::instance()->login(&owner, m_options.userName, m_options.password);
    QString response;
    bool failed = false;
    // The handlers only note the outcome. The work on the answer is done after the wait, outside
    // the signal that brought it.
    connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, &owner, [&](const QString &r) { response = r; });
    connect(holder, &EntityNetworkReplyHolder::signal_onFailure, &owner, [&](const BaseEntity &) { failed = true; });
    // A failure ends the wait early, which makes waitFor() return true, so failed has to be tested
    // again afterwards. An empty answer counts as none and runs into the time limit, which gives
    // the same error.
    if (!waitFor([&] { return !response.isEmpty() || failed; }) || failed) {
        *error = QStringLiteral("login failed");
        return false;
    }
    // Called with the uid found in the answer. The client from before is destroyed first, so there
    // is one MQTT client and it belongs to the user who has just logged in.
    LoginFlow flow(isTeacher() ? LoginFlow::Role::Teacher : LoginFlow::Role::Student, [](const QString &uid) {
        MqttImSdk::instance()->destroyClient();
        MqttImSdk::instance()->init(uid);
    });
    if (!flow.acceptAnswer(response)) {
        *error = QStringLiteral("login answer unreadable");
        return false;
    }

    // Presence as the transport reports it; no window shows it yet.
    connect(MqttImSdk::instance(), &MqttImSdk::signal_channelUserLeaved, this,
        [this](const QString &uid) { m_presenceLeft << uid; });
    // Connected before the main window exists, so that reports during the first entry into the
    // class are noted too. Repeats are kept: a member who comes back twice is listed for each
    // time.
    connect(MqttImSdk::instance(), &MqttImSdk::signal_channelUserJoined, this,
        [this](const QString &uid) { m_presenceJoined << uid; });
    // Only the sender is kept. This is where the answer to askDevices() shows up, some time after
    // that step has returned.
    connect(SendAndReceiveMsg::instance(), &SendAndReceiveMsg::signal_receiveResponseDeviceInfo, this,
        [this](const ImMsgInfo &info, const ResponseDeviceInfo &) { m_deviceReports << info.uid; });
    // The board messages that reset a page here, as they arrive.
    connect(SendAndReceiveMsg::instance(), &SendAndReceiveMsg::signal_receiveErasureMsg, this,
        [this](const ImMsgInfo &info, const ErasureData &erase) {
            // An entry is the sender's uid and the page number, such as "42 3". The number stands
            // as the message carried it; nothing is added to it, unlike the page indexes in this
            // class's answers.
            m_erasesReceived << QStringLiteral("%1 %2").arg(info.uid).arg(erase.toPage);
            // Without a catch-up's manifest the page is wiped here, whatever it held.
            if (erase.manifest.isEmpty())
                m_wipesReceived << QStringLiteral("%1 %2").arg(info.uid).arg(erase.toPage);
        });
    // What the board messages (300 to 306) that reach this member cost, by sender.
    connect(MqttImSdk::instance(), &MqttImSdk::signal_messageArrived, this,
        [this](const QString &text, const ImMsgParsing::ParsedMsg &parsed) {
            // Counts UTF-8 bytes of the whole message text, not characters, so a Chinese character
            // counts as three. The entry of a sender heard for the first time starts at zero.
            if (parsed.header.type >= 300 && parsed.header.type <= 306)
                m_boardBytes[parsed.header.sender] += text.toUtf8().size();
        });
    connect(SendAndReceiveMsg::instance(), &SendAndReceiveMsg::signal_receiveTurnToPageMsg, this,
        [this](const ImMsgInfo &info, const TurnToPageData &turn) {
            m_pageTurnsReceived << QStringLiteral("%1 %2").arg(info.uid).arg(turn.toPage);
        });

    // The machine has no devices to check; the check itself is not what runs here.
    BaseCourseMainWidget::Hooks hooks;
    hooks.deviceCheck = [](QString &) { return true; };
    // The role decides the window here and, further down, which buttons and answers the steps use.
    // Both kinds are held through the same base class, so later code asks m_main for the class
    // room without caring which it is.
    if (isTeacher())
        m_main = std::make_unique<TeacherCourseMainWidget>(std::move(hooks));
    else
        m_main = std::make_unique<CourseMainWidget>(std::move(hooks));
    m_main->show();
    // No step asks for the class: the main window is expected to enter it by itself once shown.
    // classRoom() is null until then, so it is tested before isInClass().
    if (!waitFor([this] { return m_main->classRoom() && m_main->classRoom()->isInClass(); })) {
        *error = QStringLiteral("the class window did not open");
        return false;
    }
    // m_room only watches the window that the main window made. The class id is copied because
    // enterClassAgain() needs it when that window may be gone.
    m_room = m_main->classRoom();
    m_classId = m_room->classId();
    // Has to follow the assignment of m_room, since it connects to the object m_room points at.
    watchClassWindow();
    // Media joins as the class hears them from its engine.
    if (SDKEventsBus *engine = m_room->session().engineEvents())
        connect(engine, &SDKEventsBus::signal_onUserJoined, this, [this](const QString &uid) { m_mediaJoined << uid; });

    // A member started again adds to what it recorded before.
    QFile earlier(m_options.recordPath);
    // A missing file leaves the records empty, and so does one that is not a JSON object.
    // Otherwise the earlier steps stay, and record() later writes them back together with the new
    // ones.
    if (!m_options.recordPath.isEmpty() && earlier.open(QIODevice::ReadOnly))
        m_records = QJsonDocument::fromJson(earlier.readAll()).object();

    // Comes last, so that no command can run before there is a class window. Commands sent earlier
    // wait in the pipe.
    m_stdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_stdin, &QSocketNotifier::activated, this, &ClassDriver::onStdin);
    return true;
}

// Runs when stdin has something to read. A step is carried out to its end, its waits included,
// before its answer is printed.
void ClassDriver::onStdin()
{
    // Room for 4095 bytes of a line with its newline; fgets() needs the last byte for the closing
    // zero.
    char buffer[4096];
    // Null means the end of input or a read error. A closed pipe stays readable, so the notifier
    // is switched off; otherwise it would fire over and over until the application has ended.
    if (!std::fgets(buffer, sizeof buffer, stdin)) {
        // The test went away: so does this member.
        m_stdin->setEnabled(false);
        QCoreApplication::exit(0);
        return;
    }
    const QString line = QString::fromUtf8(buffer).trimmed();
    // Empty parts are dropped, so "stroke  red 2" with two spaces still gives stroke, red and 2.
    // For the same reason, several spaces inside a text argument arrive as one when run() joins
    // the words again.
    QStringList args = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (args.isEmpty())
        return;
    const QString command = args.takeFirst();
    if (command == QLatin1String("quit")) {
        // Answered before leaving, so that a test waiting for a line gets one; the detail is JSON
        // null.
        answer(command, true, QJsonValue());
        QCoreApplication::exit(0);
        return;
    }
    bool ok = true;
    // ok turns false only for a command run() does not know. A step that could not do its work
    // leaves ok true and puts an "error" entry into the detail, so a test has to look at both.
    const QJsonObject detail = run(command, args, &ok);
    answer(command, ok, detail);
}

void ClassDriver::answer(const QString &command, bool ok, const QJsonValue &detail)
{
    QJsonObject o {
        {QStringLiteral("command"), command}, {QStringLiteral("ok"), ok}, {QStringLiteral("detail"), detail}};
    // The compact form has no line breaks, and a newline inside a text is escaped, so one answer
    // is exactly one line for the reader.
    const QByteArray text = QJsonDocument(o).toJson(QJsonDocument::Compact);
    std::fprintf(stdout, "%s\n", text.constData());
    // Output to a pipe is buffered in blocks: without the flush the test would wait for an answer
    // that is still in this process.
    std::fflush(stdout);
}

// Turns the first word into a step. args holds the words after the command; the steps return their
// own result or error, and *ok is touched only when no command matches.
QJsonObject ClassDriver::run(const QString &command, const QStringList &args, bool *ok)
{
    // value() gives an empty string where a word is missing, and toInt() makes 0 of that, so the
    // number of words needs no check here. "stroke" alone draws in row 0 in black, while a step
    // that needs a name reports an error itself.
    const QString arg0 = args.value(0);
    const QString arg1 = args.value(1);
    // Done before each command, "state" included, so a guide that has appeared since the last one
    // covers neither a click nor a picture.
    dismissGuide();
    if (command == QLatin1String("state")) {
        // The state is taken once, so the answer and the recorded copy are the same. Without a
        // step name it is answered but not recorded.
        const QJsonObject state = observed();
        record(arg0, state);
        return state;
    }
    if (command == QLatin1String("stroke"))
        return drawStroke(arg0, arg1.toInt());
    if (command == QLatin1String("pen"))
        return drawWithPen(arg0, arg1.toInt());
    if (command == QLatin1String("longpen"))
        return drawLongStroke(arg0, arg1.toInt());
    if (command == QLatin1String("undo"))
        return clickTool(QStringLiteral("btnUndo"));
    if (command == QLatin1String("click"))
        return clickTool(arg0);
    if (command == QLatin1String("text"))
        return writeText(arg0, args.mid(1).join(QLatin1Char(' ')));
    if (command == QLatin1String("grab"))
        return boardPicture(arg0);
    if (command == QLatin1String("helpdesk"))
        return reportToHelpdesk(arg0, args.mid(1).join(QLatin1Char(' ')));
    if (command == QLatin1String("popup"))
        return openPopup(arg0);
    if (command == QLatin1String("grabwindow"))
        return windowPicture(arg0);
    // Any word other than "max", or none, asks for the restored size.
    if (command == QLatin1String("window"))
        return setWindowSize(arg0 == QLatin1String("max"));
    // The index counts from 0 and pages from 1, so the page after index 0 is 0 + 2 = 2. The number
    // is only reported back as "asked"; the step itself presses the next button once.
    if (command == QLatin1String("nextpage"))
        return turnToPage(board() ? board()->currentPageIndex() + 2 : 0);
    if (command == QLatin1String("page"))
        return showPage(arg0.toInt());
    if (command == QLatin1String("mediaflap"))
        return flapMediaJoin(arg0, arg1.toInt());
    if (command == QLatin1String("grabcourseware"))
        return coursewarePicture(arg0);
    if (command == QLatin1String("chat"))
        return sendChatPhrase(arg0.toInt());
    // Only the word "on" enables; anything else, a missing word too, disables. The draw and select
    // commands read their second word in the same way.
    if (command == QLatin1String("mic"))
        return setMicrophone(arg0, arg1 == QLatin1String("on"));
    if (command == QLatin1String("draw"))
        return setDrawing(arg0, arg1 == QLatin1String("on"));
    if (command == QLatin1String("devices"))
        return askDevices(arg0);
    // Any word other than "award" goes back to the normal class mode.
    if (command == QLatin1String("mode"))
        return switchMode(arg0 == QLatin1String("award") ? WidgetClassMode::kPrizeMode : WidgetClassMode::kClassMode);
    if (command == QLatin1String("flower"))
        return giveFlower();
    if (command == QLatin1String("forgekick"))
        return forgeKickOut(arg0);
    if (command == QLatin1String("dialogs"))
        return QJsonObject {{QStringLiteral("dialogs"), e2e::visibleDialogs()}};
    if (command == QLatin1String("video"))
        return playVideo(arg0.toInt());
    if (command == QLatin1String("videoclose"))
        return closeVideo();
    if (command == QLatin1String("select"))
        return selectTile(arg0, arg1 == QLatin1String("on"));
    if (command == QLatin1String("praise"))
        return praise(arg0);
    if (command == QLatin1String("end"))
        return endClass();
    if (command == QLatin1String("leave"))
        return leaveClass();
    if (command == QLatin1String("reenter"))
        return enterClassAgain();
    *ok = false;
    return {{QStringLiteral("error"), QStringLiteral("unknown command")}};
}

// Looked up for each use instead of being kept, because the class window can be closed and opened
// again between two commands. Null while there is no room.
ClassWidget *ClassDriver::classWindow() const
{
    return m_room ? m_room->classWidget() : nullptr;
}

// Null without a class window, and also if its board is not a WidgetWhiteBoard, so one test by the
// caller covers both.
WidgetWhiteBoard *ClassDriver::board() const
{
    ClassWidget *window = classWindow();
    return window ? qobject_cast<WidgetWhiteBoard *>(window->whiteBoard()) : nullptr;
}

// Puts side by side what the room, the roster, the board and the MQTT client each hold about the
// class, so that a disagreement between them can be seen. Without a room the object is empty.
QJsonObject ClassDriver::joinState() const
{
    QJsonObject o;
    if (!m_room)
        return o;
    o[QStringLiteral("classId")] = m_room->classId();
    UserList *roster = m_room->getUserList();
    QStringList members;
    // Without a roster the "rosterTeacher" entry is missing, while "rosterMembers" is still there
    // as an empty array.
    if (roster) {
        o[QStringLiteral("rosterTeacher")] = roster->getTeacher().uid;
        for (const Utility::UserInfo &member : roster->getUserInfos())
            members << member.uid;
    }
    // Sorted so that the lists of two members can be compared whatever order their rosters have.
    // The order is that of text: "10" comes before "9".
    members.sort();
    o[QStringLiteral("rosterMembers")] = toArray(members);
    // The teacher's uid from the session, next to the one from the roster above; the two come from
    // different places.
    o[QStringLiteral("teacherUid")] = QString::number(getTeacherUid());
    o[QStringLiteral("ownUid")] = GlobalCurrentUser::uid();
    if (WidgetWhiteBoard *b = board())
        o[QStringLiteral("boardClassId")] = b->classId();
    o[QStringLiteral("mqttChannel")] = MqttImSdk::instance()->channelTopic();
    // The red banner of a lost class connection, as the class window shows it.
    const auto *banner = classWindow() ? classWindow()->findChild<NetworkDisconnect *>() : nullptr;
    o[QStringLiteral("networkBanner")] = banner != nullptr && banner->isVisible();
    // Held until the function returns, which is right after the line has been copied.
    QMutexLocker lock(&s_logMutex);
    o[QStringLiteral("dispatcher")] = s_commandSendersLine;
    return o;
}

// The board counts pages from 0 and the answers count them from 1, so each index gets 1 added on
// its way out. Without a board the object is empty.
QJsonObject ClassDriver::boardState() const
{
    QJsonObject o;
    WidgetWhiteBoard *b = board();
    if (!b)
        return o;
    o[QStringLiteral("page")] = b->currentPageIndex() + 1;
    o[QStringLiteral("pageCount")] = b->pageCount();
    QJsonArray units;
    // Goes through all pages, not just the one on show, so a stroke on a page that was turned away
    // from is still reported.
    for (int page = 0; page < b->pageCount(); ++page) {
        for (DrawLayer *layer : b->board().pageUnits(page)) {
            QJsonObject unit {{QStringLiteral("page"), page + 1}, {QStringLiteral("owner"), layer->ownerId()},
                {QStringLiteral("color"), layer->color().name()}};
            // The kind of a unit shows in its extra entries: a stroke has "points", a text has
            // "text" and "font". A unit of another kind appears with page, owner and colour alone.
            if (auto *stroke = dynamic_cast<DrawUnit *>(layer))
                unit[QStringLiteral("points")] = stroke->points().size();
            if (auto *text = dynamic_cast<TextUnit *>(layer)) {
                unit[QStringLiteral("text")] = text->text();
                unit[QStringLiteral("font")] = text->fontFamily();
            }
            units.append(unit);
        }
    }
    o[QStringLiteral("units")] = units;
    // A board catch-up under way, or one the class's pacing holds for later.
    o[QStringLiteral("catchingUp")]
        = !b->board().catchUps().isIdle() || (m_room != nullptr && m_room->presenceCatchUps().waitingCount() > 0);
    return o;
}

// Collects the full answer to "state" without changing anything. What has no source at the moment
// is either left out, such as "courseware" and "mode", or given as empty, such as the chat rows
// and the lists of heard uids.
QJsonObject ClassDriver::observed() const
{
    QJsonObject o;
    o[QStringLiteral("join")] = joinState();
    o[QStringLiteral("board")] = boardState();
    if (AnimationCoursewareView *view = classWindow() ? classWindow()->getAnimationCoursewareView() : nullptr) {
        o[QStringLiteral("courseware")] = QJsonObject {{QStringLiteral("loaded"), view->isResourcesLoaded()},
            {QStringLiteral("visible"), view->isVisible()}, {QStringLiteral("page"), view->getCurrentPage() + 1},
            {QStringLiteral("pageCount"), view->getPageCount()}};
    }
    QJsonArray rows;
    ClassWidget *window = classWindow();
    if (window && window->chatDisplay()) {
        WidgetChatDisplay *display = window->chatDisplay();
        for (int i = 0; i < display->rowCount(); ++i) {
            QStringList texts;
            // The labels of a row are joined with a bar: a name label "Ann" and a text label
            // "Hello" give "Ann|Hello". Empty labels are skipped, but hidden ones are not.
            for (QLabel *label : display->row(i)->findChildren<QLabel *>()) {
                if (!label->text().isEmpty())
                    texts << label->text();
            }
            rows.append(texts.join(QLatin1Char('|')));
        }
    }
    o[QStringLiteral("chatRows")] = rows;
    // The teacher's tips panel and its buttons, where the chat rows lie over them.
    QJsonArray covered;
    QWidget *tips = window ? window->findChild<QWidget *>(QStringLiteral("TeacherNewCourseTips")) : nullptr;
    // Both the panel and the chat have to be visible, since the place of a hidden widget says
    // nothing about what covers what on the screen.
    if (tips && tips->isVisible() && window->chatDisplay() && window->chatDisplay()->isVisible()) {
        WidgetChatDisplay *display = window->chatDisplay();
        // The chat, the panel and its buttons have different parents, so their places are mapped
        // into the class window first; only then can the rectangles be compared.
        const QRect rowsArea(display->mapTo(window, QPoint(0, 0)), display->size());
        if (rowsArea.intersects(QRect(tips->mapTo(window, QPoint(0, 0)), tips->size())))
            covered.append(tips->objectName());
        for (QPushButton *button : tips->findChildren<QPushButton *>()) {
            if (button->isVisible() && rowsArea.intersects(QRect(button->mapTo(window, QPoint(0, 0)), button->size())))
                covered.append(button->objectName());
        }
    }
    o[QStringLiteral("buttonsUnderChat")] = covered;
    if (auto *student = qobject_cast<StudentClassWidget *>(window)) {
        o[QStringLiteral("micMutedByTeacher")] = student->isMicrophoneMutedByTeacher();
        Utility::UserInfo self;
        // The lowest bit of disabledFunctions switches drawing off: 1 and 3 give false, 0 and 2
        // give true. If the member is not in the roster the entry is left out.
        if (m_room && m_room->getUserList() && m_room->getUserList()->getUserByUid(GlobalCurrentUser::uid(), self))
            o[QStringLiteral("drawingAllowed")] = (self.disabledFunctions & 1) == 0;
    }
    // A window object that still exists is not enough: it also has to be visible and in the class,
    // and watchClassWindow() must not have seen it go.
    const bool open = !m_classWindowClosed && m_room && m_room->isVisible() && m_room->isInClass();
    o[QStringLiteral("classWindowOpen")] = open;
    o[QStringLiteral("video")] = videoState();
    // A hidden big video can still hold the user it showed last, so its visibility is tested and a
    // hidden one is reported as an empty uid.
    WidgetBigVideo *big = window ? window->bigVideo() : nullptr;
    o[QStringLiteral("bigVideoUid")] = big && big->isVisible() ? big->getUserInfo().uid : QString();
    QJsonObject praised;
    if (UserList *roster = m_room ? m_room->getUserList() : nullptr) {
        for (const Utility::UserInfo &member : roster->getUserInfos())
            praised[member.uid] = member.praiseCount;
    }
    o[QStringLiteral("praiseCounts")] = praised;
    o[QStringLiteral("tiles")] = tileStates();
    if (m_room && m_room->currentMode())
        o[QStringLiteral("mode")] = m_room->currentMode()->modeType();
    // Asked again outside the student's branch, so the teacher's own roster entry is reported as
    // well.
    Utility::UserInfo self;
    if (m_room && m_room->getUserList() && m_room->getUserList()->getUserByUid(GlobalCurrentUser::uid(), self))
        o[QStringLiteral("lastAwardId")] = self.lastAwardId;
    // These lists grow from start() on and reading them does not clear them, so a test compares
    // two states to see what is new. Only the joined list is emptied, by enterClassAgain().
    o[QStringLiteral("presenceJoined")] = toArray(m_presenceJoined);
    o[QStringLiteral("presenceLeft")] = toArray(m_presenceLeft);
    o[QStringLiteral("deviceReportsFrom")] = toArray(m_deviceReports);
    o[QStringLiteral("erasesReceived")] = toArray(m_erasesReceived);
    o[QStringLiteral("wipesReceived")] = toArray(m_wipesReceived);
    // JSON numbers are doubles, so the byte sums are converted; whole numbers stay exact up to 2
    // to the power of 53.
    QJsonObject boardBytes;
    for (auto it = m_boardBytes.cbegin(); it != m_boardBytes.cend(); ++it)
        boardBytes.insert(it.key(), double(it.value()));
    o[QStringLiteral("boardBytesReceived")] = boardBytes;
    o[QStringLiteral("pageTurnsReceived")] = toArray(m_pageTurnsReceived);
    o[QStringLiteral("mediaJoined")] = toArray(m_mediaJoined);
    o[QStringLiteral("engineKind")] = SDKProxy::instance()->getSdkType();
    return o;
}

// Does nothing without a record path or a step name. A step name used twice keeps only the later
// state.
void ClassDriver::record(const QString &step, const QJsonObject &state)
{
    if (m_options.recordPath.isEmpty() || step.isEmpty())
        return;
    m_records[step] = state;
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a test that reads
    // the record meanwhile finds the old content or the new, not half of it.
    QSaveFile file(m_options.recordPath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The whole collection is written each time, so steps recorded before are in the new file too.
    file.write(QJsonDocument(m_records).toJson());
    file.commit();
}

// Builds a finished stroke and gives it straight to the board: neither the pen button nor the
// board's mouse handling takes part. drawWithPen() is the step that goes through the widgets.
QJsonObject ClassDriver::drawStroke(const QString &colorName, int row)
{
    WidgetWhiteBoard *b = board();
    if (!b)
        return {{QStringLiteral("error"), QStringLiteral("no board")}};
    // What the board's pen does on release, with a gesture of its own: a curve across the page.
    const QSize size = b->pageImageSize();
    const QColor color = strokeColor(colorName);
    DrawUnit *unit = DrawingRules::createUnit(DRAW_CURVE, 3, color, GlobalCurrentUser::uid());
    // Row 0 lies one sixth down the page and each row another sixth: on a page 900 high, row 0 is
    // at 150 and row 4 at 750. Row 5 would lie on the lower edge.
    const int y = size.height() / 6 * (row + 1);
    unit->begin(size.width() / 10, y, size.width(), size.height());
    // The stroke starts at one tenth of the width, passes the tenths 2 to 8 and ends at the ninth.
    // Odd tenths lie 10 pixels lower, so the line is not straight.
    for (int i = 2; i < 9; ++i)
        unit->addPoint(size.width() / 10 * i, y + (i % 2) * 10, size.width(), size.height());
    unit->end(size.width() / 10 * 9, y, size.width(), size.height());
    // Asked of the unit and not counted in the loop, so it is the number the shape really kept. It
    // can be compared with "points" in another member's board state.
    const int points = unit->points().size();
    const int page = b->currentPageIndex();
    // The unit is put on the page here first and then sent to the class. update() only asks for a
    // repaint, which happens later in the event loop.
    b->board().addUnit(page, unit);
    b->board().sendStroke(unit);
    b->update();
    return {{QStringLiteral("page"), page + 1}, {QStringLiteral("color"), color.name()},
        {QStringLiteral("owner"), GlobalCurrentUser::uid()}, {QStringLiteral("points"), points}};
}

QPushButton *ClassDriver::toolButton(const QString &objectName) const
{
    // "Panel/button" names a button of one panel where several panels have a button of that name.
    if (objectName.contains(QLatin1Char('/'))) {
        // "PanelA/btnB" is split at the first slash into PanelA and btnB. If the panel is missing
        // the result is null; other places are not searched then, as their button of that name
        // would be the wrong one.
        QWidget *panel = nullptr;
        if (ClassWidget *window = classWindow())
            panel = window->findChild<QWidget *>(objectName.section(QLatin1Char('/'), 0, 0));
        return panel ? panel->findChild<QPushButton *>(objectName.section(QLatin1Char('/'), 1)) : nullptr;
    }
    // The interaction bar lives in the class window; the pen popups are windows of their own.
    if (ClassWidget *window = classWindow()) {
        // The class window is asked first, so its button wins over one of the same name in a
        // popup. It is returned even if hidden.
        if (auto *button = window->findChild<QPushButton *>(objectName))
            return button;
    }
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // In other windows the button must be visible, since a popup that was closed can still
        // exist with its buttons.
        if (auto *button = window->findChild<QPushButton *>(objectName); button && button->isVisible())
            return button;
    }
    return nullptr;
}

QJsonObject ClassDriver::clickTool(const QString &objectName)
{
    QPushButton *button = toolButton(objectName);
    // click() does nothing on a disabled button, so that case is reported as an error and not as a
    // click.
    if (!button || !button->isEnabled())
        return {{QStringLiteral("error"), QStringLiteral("no usable %1").arg(objectName)}};
    // The slots connected to the button run before click() returns, so "checked" is the state the
    // click led to.
    button->click();
    return {{QStringLiteral("clicked"), objectName}, {QStringLiteral("checked"), button->isChecked()}};
}

QJsonObject ClassDriver::drawWithPen(const QString &colorName, int row)
{
    WidgetWhiteBoard *b = board();
    QPushButton *pen = toolButton(QStringLiteral("btnPen"));
    if (!b || !pen || !pen->isEnabled())
        return {{QStringLiteral("error"), QStringLiteral("no board or pen")}};
    // The pen button keeps its checked state, so it is pressed only while unchecked; pressing it
    // again could put the pen away.
    if (!pen->isChecked())
        pen->click();
    // The colour pallet's choice.
    b->setColor(strokeColor(colorName));
    // The page image can be smaller than the board widget and stand away from its corner. A point
    // of the page is the offset plus a fraction of this size.
    const QSize page = b->pageImageSize();
    const QPoint origin = b->pageOffset();
    // The units on the page before the gesture, to be compared afterwards. With no pages there is
    // none to ask, so the count is 0.
    const int units = b->pageCount() > 0 ? b->board().pageUnits(b->currentPageIndex()).size() : 0;
    // Where the mouse goes, in the page's own fractions so that any board size can find the line again.
    QVector<QPointF> path;
    // Row 0 lies at 0.30 of the height, row 2 at 0.60 and row 4 at 0.90, so rows up to 4 stay on
    // the page.
    const double y = 0.3 + 0.15 * row;
    // Thirteen points from 0.20 to 0.80 of the width, every second one a little lower so that the
    // line is a zigzag.
    for (int i = 0; i <= 12; ++i)
        path << QPointF(0.2 + 0.05 * i, y + (i % 2) * 0.02);
    // Each event goes to the widget under the mouse, as the window system would send it.
    const auto send = [b](QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
        QWidget *target = b->childAt(at);
        if (!target)
            target = b;
        // The position is given from the board's corner, but a widget expects it from its own, so
        // it is mapped to the target before the window and screen positions are worked out.
        const QPoint local = target->mapFrom(b, at);
        // Qt tells the button that caused an event from the buttons held down. A move has no
        // causing button but the left one held; a release is caused by the left button and has
        // none held.
        QMouseEvent event(type, local, target->mapTo(target->window(), local), target->mapToGlobal(local),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    QJsonArray points;
    for (int i = 0; i < path.size(); ++i) {
        // On a page of 1000 by 500 at offset (10, 20), the fractions (0.2, 0.3) become the point
        // (210, 170).
        const QPoint at = origin + QPoint(int(path[i].x() * page.width()), int(path[i].y() * page.height()));
        send(i == 0 ? QEvent::MouseButtonPress : QEvent::MouseMove, at, Qt::LeftButton);
        // Lets the board react to each point before the next one comes, as it would with a moving
        // hand.
        QCoreApplication::processEvents();
        points.append(QJsonArray {path[i].x(), path[i].y()});
    }
    const QPoint last = origin + QPoint(int(path.last().x() * page.width()), int(path.last().y() * page.height()));
    // Released where the last move ended, so the release makes the line no longer.
    send(QEvent::MouseButtonRelease, last, Qt::NoButton);
    // Tells whether the gesture left anything on the page: 0 means the board took no stroke from
    // it, even though all the events were sent.
    const int added = b->board().pageUnits(b->currentPageIndex()).size() - units;
    return {{QStringLiteral("page"), b->currentPageIndex() + 1},
        {QStringLiteral("color"), strokeColor(colorName).name()}, {QStringLiteral("path"), points},
        {QStringLiteral("added"), added}};
}

QJsonObject ClassDriver::writeText(const QString &colorName, const QString &text)
{
    WidgetWhiteBoard *b = board();
    QPushButton *tool = toolButton(QStringLiteral("btnText"));
    if (!b || !tool || !tool->isEnabled() || text.isEmpty())
        return {{QStringLiteral("error"), QStringLiteral("no board or text tool")}};
    // Set before the text tool is used, so that the text written next has this colour.
    b->setColor(strokeColor(colorName));
    tool->click();
    // A click on the page opens the box where the text will stand.
    const QPointF at(0.3, 0.7);
    const QPoint point
        = b->pageOffset() + QPoint(int(at.x() * b->pageImageSize().width()), int(at.y() * b->pageImageSize().height()));
    // A press and a release at the same point make the click. On the release no button is held any
    // more, so the buttons are empty there.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, point, b->mapTo(b->window(), point), b->mapToGlobal(point), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(b, &event);
    }
    // The box exists only if the board accepted the click, so a missing editor is the sign that it
    // did not.
    auto *edit = b->textBox() ? b->textBox()->findChild<QTextEdit *>() : nullptr;
    if (!edit)
        return {{QStringLiteral("error"), QStringLiteral("no text box opened")}};
    // Characters go in one by one as key events with the key code 0: the editor takes the
    // character from the event's text. This way its own key handling runs, which setting the text
    // would pass by.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
    }
    // Counted just before the second click, because that click is what puts the text on the page;
    // the difference is then due to it alone.
    const int units = b->board().pageUnits(b->currentPageIndex()).size();
    // The text button again places the text.
    tool->click();
    return {{QStringLiteral("page"), b->currentPageIndex() + 1}, {QStringLiteral("at"), QJsonArray {at.x(), at.y()}},
        {QStringLiteral("added"), b->board().pageUnits(b->currentPageIndex()).size() - units}};
}

// Saves the board as it looks on the screen and tells where the page lies in it. The picture goes
// into the folder of the record file, so a record path is needed.
QJsonObject ClassDriver::boardPicture(const QString &name)
{
    WidgetWhiteBoard *b = board();
    if (!b || name.isEmpty() || m_options.recordPath.isEmpty())
        return {{QStringLiteral("error"), QStringLiteral("no board")}};
    // Whatever is pending is painted first; the picture is taken through the window, so every widget
    // over the board paints into it as it does on the screen.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // A page of many strokes is painted over several turns of the event loop: the picture is taken once it is
    // whole, and a board still painting after a very long time is an error, never a half-painted picture.
    QDeadlineTimer painted(120000);
    // Each turn handles events for about 50 ms at most and then asks the board again, so the
    // picture is taken soon after the painting is done.
    while (b->isPaintPending() && !painted.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (b->isPaintPending())
        return {{QStringLiteral("error"), QStringLiteral("the board is still painting")}};
    QWidget *top = b->window();
    // The window is grabbed, so the board's place is given in the window's coordinates.
    const QRect area(b->mapTo(top, QPoint(0, 0)), b->size());
    QImage picture = top->grab(area).toImage();
    // Changes only the scale noted in the image, not its pixels: at a screen scale of 2, a board
    // of 800 by 600 is saved as 1600 by 1200. The sizes in the answer stay in the widget's own
    // units.
    picture.setDevicePixelRatio(1.0);
    const QString file = QFileInfo(m_options.recordPath).dir().filePath(name + QStringLiteral(".png"));
    if (!picture.save(file))
        return {{QStringLiteral("error"), QStringLiteral("not saved: %1").arg(file)}};
    // With this rectangle a fraction from drawWithPen()'s "path" can be found again in the
    // picture.
    const QRect page(b->pageOffset(), b->pageImageSize());
    return {{QStringLiteral("file"), file}, {QStringLiteral("page"), b->currentPageIndex() + 1},
        {QStringLiteral("board"), QJsonArray {b->width(), b->height()}},
        {QStringLiteral("pageRect"), QJsonArray {page.x(), page.y(), page.width(), page.height()}}};
}

QJsonObject ClassDriver::reportToHelpdesk(const QString &uid, const QString &text)
{
    // The class window's helpdesk button opens the form; the member's box, the first problem, the words
    // and Submit, as a teacher fills it in.
    QPushButton *open = toolButton(QStringLiteral("btnHelpdesk"));
    if (!open)
        return {{QStringLiteral("error"), QStringLiteral("no helpdesk button")}};
    open->click();
    WidgetHelpdeskTeacher *form = nullptr;
    // The form is searched among all widgets because it need not be a child of the class window.
    // It must be visible, as a form used before can still exist.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *candidate = qobject_cast<WidgetHelpdeskTeacher *>(widget); candidate && candidate->isVisible())
            form = candidate;
    }
    if (!form)
        return {{QStringLiteral("error"), QStringLiteral("the helpdesk form did not open")}};
    // If no box belongs to the uid, none is ticked and the report goes on without a member.
    for (UserCheckBox *box : form->findChildren<UserCheckBox *>()) {
        if (box->getUid() == uid)
            box->click();
    }
    if (auto *problem = form->findChild<QCheckBox *>(QStringLiteral("checkIssue_1")))
        problem->click();
    auto *edit = form->findChild<QTextEdit *>(QStringLiteral("textEdit"));
    auto *submit = form->findChild<QPushButton *>(QStringLiteral("btnSubmit"));
    if (!edit || !submit)
        return {{QStringLiteral("error"), QStringLiteral("no description or submit")}};
    // The words are typed as key presses, so the form's own handling of input applies. The answer
    // gives the text the field really held.
    edit->setFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
    submit->click();
    // The delivery of the report brings the form's thanks, a window of its own over the class window.
    QWidget *thanks = nullptr;
    // The search itself stores the window it finds in thanks. Running out of time is no error
    // here: "thanked" is then false and the title empty.
    const bool thanked = waitFor([&thanks] {
        for (QWidget *widget : QApplication::allWidgets()) {
            if (qobject_cast<WidgetSendHelpdeskMsgSuccess *>(widget) && widget->isVisible())
                thanks = widget;
        }
        return thanks != nullptr;
    });
    return {{QStringLiteral("description"), edit->toPlainText()}, {QStringLiteral("thanked"), thanked},
        {QStringLiteral("formOpen"), form->isVisible()},
        {QStringLiteral("thanksTitle"), thanks ? thanks->windowTitle() : QString()},
        {QStringLiteral("thanksOverClass"),
            thanks && m_room && m_room->frameGeometry().contains(thanks->frameGeometry().center())}};
}

// Presses a button, finds the window it opens, saves a picture of it, measures its texts and its
// close button, and closes it by that button.
QJsonObject ClassDriver::openPopup(const QString &buttonName)
{
    QPushButton *button = toolButton(buttonName);
    if (!m_room || !button)
        return {{QStringLiteral("error"), QStringLiteral("no %1").arg(buttonName)}};
    // The windows visible before the click. Whatever is visible afterwards and not in this set is
    // taken for the popup, so a popup that was already open is not recognised.
    QSet<QWidget *> before;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            before.insert(window);
    }
    button->click();
    QWidget *popup = nullptr;
    // Three seconds are enough for a window of the program itself; nothing here waits for a
    // download.
    waitFor(
        [&before, &popup] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window->isVisible() && !before.contains(window))
                    popup = window;
            }
            return popup != nullptr;
        },
        3000);
    if (!popup)
        return {{QStringLiteral("error"), QStringLiteral("no window opened")}};
    // One turn of the event loop, so that the new window is laid out and painted before it is
    // measured.
    QCoreApplication::processEvents();
    // Only the part after the last slash goes into the file name: "PanelA/btnB" gives
    // popup-btnB.png and not a path into another folder.
    const QString file = QFileInfo(m_options.recordPath)
                             .dir()
                             .filePath(QStringLiteral("popup-%1.png").arg(buttonName.section(QLatin1Char('/'), -1)));
    popup->grab().save(file);

    // Texts cut short: a label narrower than its one-line text.
    QJsonArray clipped;
    // Labels that wrap can use another line, and in rich text the tags would be measured as words,
    // so both kinds are passed over. A text 120 pixels wide in a label with room for 100 is
    // listed.
    for (QLabel *label : popup->findChildren<QLabel *>()) {
        if (label->isVisible() && !label->wordWrap() && !label->text().isEmpty()
            && !label->text().contains(QLatin1Char('<'))
            && label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
            clipped.append(QStringLiteral("%1: %2").arg(label->objectName(), label->text()));
    }
    // The close button: how much of it is one colour (an empty square is nearly all one).
    QPushButton *close = nullptr;
    // Found by "close" anywhere in its object name, in upper or lower case. If several visible
    // buttons match, the last one is used.
    for (QPushButton *candidate : popup->findChildren<QPushButton *>()) {
        if (candidate->isVisible() && candidate->objectName().contains(QLatin1String("close"), Qt::CaseInsensitive))
            close = candidate;
    }
    double plainShare = 1.0;
    if (close) {
        // One fixed format without transparency, so that equal colours are equal numbers when they
        // are counted.
        const QImage shot = close->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QHash<QRgb, int> counts;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x)
                ++counts[shot.pixel(x, y)];
        }
        // The share of the most frequent colour: in a button of 20 by 20 pixels with 380 of one
        // colour it is 380 / 400 = 0.95.
        int most = 0;
        for (int n : qAsConst(counts))
            most = std::max(most, n);
        // An empty picture has no pixels to divide by and counts as entirely plain, like a missing
        // button.
        plainShare = shot.isNull() ? 1.0 : double(most) / double(shot.width() * shot.height());
    }
    // Taken while the popup is still open, because it is closed below.
    const QRect place = popup->frameGeometry();
    const QRect room = m_room->frameGeometry();
    QJsonObject o {{QStringLiteral("class"), QString::fromLatin1(popup->metaObject()->className())},
        {QStringLiteral("title"), popup->windowTitle()}, {QStringLiteral("file"), file},
        {QStringLiteral("centreOverClass"), room.contains(place.center())}, {QStringLiteral("clippedTexts"), clipped},
        {QStringLiteral("closeButton"), close ? close->objectName() : QString()},
        {QStringLiteral("closePlainShare"), plainShare}};
    // Closing is part of the check: the popup has to vanish through its own button. Without such a
    // button it stays open and "closedByButton" is missing from the answer.
    if (close) {
        close->click();
        QCoreApplication::processEvents();
        o[QStringLiteral("closedByButton")] = !popup->isVisible();
    }
    return o;
}

QJsonObject ClassDriver::coursewarePicture(const QString &name)
{
    ClassWidget *window = classWindow();
    AnimationCoursewareView *view = window ? window->getAnimationCoursewareView() : nullptr;
    if (!view || name.isEmpty() || m_options.recordPath.isEmpty())
        return {{QStringLiteral("error"), QStringLiteral("no courseware")}};
    QCoreApplication::processEvents();
    // The web page paints through its own surface: the screen shows what the person sees.
    QScreen *screen = view->screen();
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    // Window 0 stands for the whole screen, hence the view's corner in screen coordinates.
    // Whatever lies over the view is in the picture too. Without a screen the picture is null,
    // which is reported as not saved.
    const QPixmap shot
        = screen ? screen->grabWindow(0, origin.x(), origin.y(), view->width(), view->height()) : QPixmap();
    const QString file = QFileInfo(m_options.recordPath).dir().filePath(name + QStringLiteral(".png"));
    if (shot.isNull() || !shot.save(file))
        return {{QStringLiteral("error"), QStringLiteral("not saved: %1").arg(file)}};
    return {{QStringLiteral("file"), file}, {QStringLiteral("page"), view->getCurrentPage() + 1}};
}

QJsonObject ClassDriver::windowPicture(const QString &name)
{
    if (!m_room || name.isEmpty() || m_options.recordPath.isEmpty())
        return {{QStringLiteral("error"), QStringLiteral("no class window")}};
    // Changes still waiting in the queue are carried out first, so the picture shows the window's
    // latest state.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QString file = QFileInfo(m_options.recordPath).dir().filePath(name + QStringLiteral(".png"));
    if (!m_room->grab().save(file))
        return {{QStringLiteral("error"), QStringLiteral("not saved: %1").arg(file)}};
    return {{QStringLiteral("file"), file}};
}

QJsonObject ClassDriver::setWindowSize(bool maximised)
{
    if (!m_room || !m_room->titleBar())
        return {{QStringLiteral("error"), QStringLiteral("no class window")}};
    auto *button = m_room->titleBar()->findChild<QPushButton *>(QStringLiteral("pushButtonMax"));
    if (!button)
        return {{QStringLiteral("error"), QStringLiteral("no maximise button")}};
    // The class opens maximised; the title bar's button toggles.
    if (m_room->isMaximized() != maximised)
        button->click();
    QScreen *screen = m_room->screen();
    // Empty if the window has no screen; it is then not valid, and the steps below that do a
    // window manager's work are skipped.
    const QRect full = screen ? screen->availableGeometry() : QRect();
    // With no window manager nobody carries out a maximise request: the driver then does what one would.
    if (maximised && full.isValid()
        && !waitFor([this, full] { return m_room->frameGeometry().size() == full.size(); }, 2000)) {
        // The place to come back to is kept only when the driver enlarges the window itself. It
        // has to be read before the new geometry is set.
        m_geometryBeforeMax = m_room->geometry();
        m_room->setGeometry(full);
        // A new geometry can take effect later, so it is waited for. If it does not come, the
        // answer still tells the real size.
        waitFor([this, full] { return m_room->size() == full.size(); }, 2000);
        // A geometry set from outside ends the maximised state; a window manager's would not.
        m_room->setWindowState(m_room->windowState() | Qt::WindowMaximized);
    }
    // Nor a restore: the window takes back the place it had.
    if (!maximised && m_geometryBeforeMax.isValid() && m_room->size() == full.size()) {
        // Reached only while the window still has the full size after the button was pressed. With
        // any other size the kept geometry is not used.
        m_room->setGeometry(m_geometryBeforeMax);
        waitFor([this] { return m_room->size() == m_geometryBeforeMax.size(); }, 2000);
    }
    // Lets the layout follow the new size before the next step measures or clicks.
    QCoreApplication::processEvents();
    return {{QStringLiteral("maximised"), m_room->isMaximized()},
        {QStringLiteral("size"), QJsonArray {m_room->width(), m_room->height()}}};
}

// Presses the next button once; page is only repeated in the answer as "asked". showPage() is the
// step that goes to a given page.
QJsonObject ClassDriver::turnToPage(int page)
{
    // The page tool's next button, for the PDF board and the H5 courseware alike.
    const QJsonObject clicked = clickTool(QStringLiteral("btnNextPage"));
    if (clicked.contains(QStringLiteral("error")))
        return clicked;
    ClassWidget *window = classWindow();
    AnimationCoursewareView *view = window ? window->getAnimationCoursewareView() : nullptr;
    // Loaded courseware has its own page count, so its page is reported instead of the board's.
    // The page is read right after the click, without a wait.
    if (view && view->isResourcesLoaded())
        return {{QStringLiteral("page"), view->getCurrentPage() + 1}, {QStringLiteral("asked"), page}};
    WidgetWhiteBoard *b = board();
    return {{QStringLiteral("page"), b ? b->currentPageIndex() + 1 : 0}, {QStringLiteral("asked"), page}};
}

QJsonObject ClassDriver::showPage(int page)
{
    WidgetWhiteBoard *b = board();
    // Pages count from 1 here, so 0, which also stands for a word that is no number, is turned
    // away together with pages past the end.
    if (!b || page < 1 || page > b->pageCount())
        return {{QStringLiteral("error"), QStringLiteral("no page %1").arg(page)}};
    // One click a page, each waited for, as a person turns back or on.
    for (int clicks = 0; clicks < b->pageCount() && b->currentPageIndex() + 1 != page; ++clicks) {
        const int before = b->currentPageIndex();
        // From page 1 to page 3 before is 0, then 1, and both times before + 1 is less than 3, so
        // next is pressed twice. From a later page the previous button is used.
        const QJsonObject clicked
            = clickTool(before + 1 < page ? QStringLiteral("btnNextPage") : QStringLiteral("btnPrePage"));
        if (clicked.contains(QStringLiteral("error")))
            return clicked;
        // A page that does not turn within 5 seconds is no error: the loop tries again, up to as
        // many clicks as there are pages. If that does not help, "page" and "asked" differ in the
        // answer.
        waitFor([b, before] { return b->currentPageIndex() != before; }, 5000);
    }
    return {{QStringLiteral("page"), b->currentPageIndex() + 1}, {QStringLiteral("asked"), page}};
}

// Makes a member leave and join the media channel again, a number of times, in this member's own
// engine. It acts on the synthetic channel behind the engine, so the other programs need to do
// nothing.
QJsonObject ClassDriver::flapMediaJoin(const QString &uid, int times)
{
    synthrtc::SyntheticRtcController *channel
        = s_mediaEngine ? synthrtc::controllerOf(s_mediaEngine->vendorEngine()) : nullptr;
    bool number = false;
    // Media users have 32-bit numbers, so a uid with letters, or one above 4294967295, clears the
    // flag and is refused.
    const uint32_t id = uid.toUInt(&number);
    if (!channel || !number || times < 1)
        return {{QStringLiteral("error"), QStringLiteral("no media channel to flap %1 in").arg(uid)}};
    synthrtc::RemoteUser member;
    member.uid = id;
    member.name = uid.toStdString();
    // No delay, so the join is due at once and flush() can carry it through.
    member.joinDelayMs = 0;
    // Each leave is through before the join after it, and each join before the next leave.
    for (int i = 0; i < times; ++i) {
        channel->removeRemoteUser(id, 0);
        channel->flush();
        channel->addRemoteUser(member);
        channel->flush();
    }
    // Each round ends with a join, so the member is in the channel again when the step is done.
    return {{QStringLiteral("uid"), uid}, {QStringLiteral("times"), times}};
}

QJsonObject ClassDriver::sendChatPhrase(int row)
{
    // The tool bar's chat button opens the phrase panel; a phrase's radio, the first student's picture on
    // the teacher's panel, and the send button.
    ClassWidget *window = classWindow();
    QPushButton *open = toolButton(QStringLiteral("btnChat"));
    if (!window || !open)
        return {{QStringLiteral("error"), QStringLiteral("no chat button")}};
    open->click();
    WidgetChatBase *panel = window->chatWidget();
    // The phrases can come later than the panel itself, so both are waited for. The rows are read
    // only after that.
    if (!waitFor([panel] { return panel && panel->isVisible() && !panel->expressionRows().isEmpty(); }, 5000))
        return {{QStringLiteral("error"), QStringLiteral("the chat panel has no phrases")}};
    const QVector<WidgetCommonExpression *> rows = panel->expressionRows();
    // value() gives null for a row outside the list, a negative one included, and the step then
    // reports that there is no such phrase.
    WidgetCommonExpression *phrase = rows.value(row);
    auto *radio = phrase ? phrase->findChild<QRadioButton *>(QStringLiteral("radioBtnExpress")) : nullptr;
    if (!radio)
        return {{QStringLiteral("error"), QStringLiteral("no phrase %1").arg(row)}};
    radio->click();
    if (auto *student = panel->findChild<QPushButton *>(QStringLiteral("btnStuOne")))
        student->click();
    // Radio circles cut by the edge of the phrase list.
    int clippedRadios = 0;
    for (WidgetCommonExpression *row : rows) {
        QAbstractScrollArea *area = nullptr;
        // The scroll area is not the row's direct parent, so the parents are climbed until one is
        // found or none is left.
        for (QWidget *up = row->parentWidget(); up && !area; up = up->parentWidget())
            area = qobject_cast<QAbstractScrollArea *>(up);
        auto *circle = row->findChild<QRadioButton *>(QStringLiteral("radioBtnExpress"));
        QWidget *viewport = area ? area->viewport() : nullptr;
        // A row without a scroll area or without its radio button cannot be measured. It counts as
        // cut, so that it shows up in the answer instead of passing unnoticed.
        if (!viewport || !circle) {
            ++clippedRadios;
            continue;
        }
        // The circle is the style's indicator: it has to fit the button, and the button the list.
        QStyleOptionButton option;
        option.initFrom(circle);
        const QRect indicator = circle->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, circle);
        // The circle's place in the visible part of the list. Only its left and right sides are
        // compared with the list, so a row scrolled out above or below does not count. right() is
        // the last pixel inside: in a list 200 wide, a circle from 180 to 199 still fits.
        const QRect shown(circle->mapTo(viewport, indicator.topLeft()), indicator.size());
        clippedRadios
            += !circle->rect().contains(indicator) || shown.left() < 0 || shown.right() > viewport->rect().right() ? 1
                                                                                                                   : 0;
    }
    // The picture is taken before sending, while the panel is certain to be as the step left it.
    const QString file = QFileInfo(m_options.recordPath).dir().filePath(QStringLiteral("chat-panel.png"));
    window->window()->grab().save(file);
    // The send button has a different object name on the teacher's panel and on the student's.
    auto *send
        = panel->findChild<QPushButton *>(isTeacher() ? QStringLiteral("pushButton") : QStringLiteral("btnSendStu"));
    if (!send)
        return {{QStringLiteral("error"), QStringLiteral("no send button")}};
    send->click();
    // The message carries the phrase in both languages; the receiver shows one of them.
    const QString text = phrase->text();
    const QString other
        = isTeacher() ? WidgetChat::teacherChinese(text) : GlobalDataMgr::instance()->studentCommonMsgByKey(text);
    return {{QStringLiteral("text"), text}, {QStringLiteral("texts"), QJsonArray {text, other}},
        {QStringLiteral("panelOpen"), panel->isVisible()}, {QStringLiteral("clippedRadios"), clippedRadios}};
}

// Calls the slot of the class window directly. The answer only repeats the request; whether it
// took effect shows in the student's own state, as "micMutedByTeacher".
QJsonObject ClassDriver::setMicrophone(const QString &uid, bool enabled)
{
    if (ClassWidget *window = classWindow())
        window->slot_setEnableAudio(uid, enabled);
    return {{QStringLiteral("uid"), uid}, {QStringLiteral("enabled"), enabled}};
}

// As with the microphone, the answer repeats the request. The effect can be read in the student's
// state as "drawingAllowed".
QJsonObject ClassDriver::setDrawing(const QString &uid, bool enabled)
{
    if (ClassWidget *window = classWindow())
        window->functions()->setEnableDraw(uid, enabled);
    return {{QStringLiteral("uid"), uid}, {QStringLiteral("enabled"), enabled}};
}

// Sends the class a kick-out message under the uid the command names, not under this member's own
// as askDevices() does. It carries the id of the class this member is in, or an empty one without
// a room.
QJsonObject ClassDriver::forgeKickOut(const QString &sender)
{
    ClassKickOut kick;
    kick.class_id = m_room ? m_room->classId() : QString();
    SendAndReceiveMsg::instance()->sendChannelMsg(kick, MessageType::KickOutClass, sender);
    return {{QStringLiteral("sender"), sender}, {QStringLiteral("classId"), kick.class_id}};
}

// Only sends the question and does not wait. The answer comes later through the signal connected
// in start() and is then listed under "deviceReportsFrom".
QJsonObject ClassDriver::askDevices(const QString &uid)
{
    // The device question (603) to one member; the member's program answers the asker with its devices.
    RequestDeivceInfo request;
    request.classid = m_room ? m_room->classId() : QString();
    request.uid = uid;
    SendAndReceiveMsg::instance()->sendPeerMsg(request, MessageType::RequestDeivceInfo, GlobalCurrentUser::uid(), uid);
    return {{QStringLiteral("uid"), uid}};
}

void ClassDriver::dismissGuide()
{
    // The teacher's first class shows the enlarge-video guide over the whole window; a person answers it
    // before going on, and so does this member.
    auto *guide = m_room ? m_room->findChild<WidgetLargeVideoGuide *>() : nullptr;
    // findChild() also finds a guide that has been answered and hidden, so it is pressed only
    // while visible.
    if (guide && guide->isVisible()) {
        if (auto *ok = guide->findChild<QPushButton *>(QStringLiteral("videoGuideBtn")))
            ok->click();
    }
}

QJsonObject ClassDriver::tileStates() const
{
    QJsonObject tiles;
    WidgetVideoItemList *list = classWindow() ? classWindow()->getVideoItemList() : nullptr;
    // The list is tested in the loop's condition, so without a class window or a list the result
    // is simply an empty object.
    for (int i = 0; list && i < list->count(); ++i) {
        WidgetVideoItem *tile = list->at(i);
        if (!tile)
            continue;
        const auto *view = qobject_cast<WidgetVideo *>(tile->getVideoWidget());
        const auto *alert = tile->findChild<QLabel *>(QStringLiteral("labelAlertMsg"));
        const auto *praise = tile->findChild<QLabel *>(QStringLiteral("labelPraiseNum"));
        // Keyed by uid, so a test can ask for one member directly. Where the video view or a label
        // is missing, the entry is false or an empty text.
        tiles[tile->getUserInfo().uid] = QJsonObject {{QStringLiteral("joined"), tile->isJoined()},
            {QStringLiteral("videoMuted"), view && view->isVideoMuted()},
            {QStringLiteral("alert"), alert ? alert->text() : QString()},
            {QStringLiteral("praise"), praise ? praise->text() : QString()}};
    }
    return tiles;
}

// The two roles give different answers: the teacher's has the playback position, the members ready
// to play and the errors; the student's has the video it was told to show. "playerOpen" is in
// both, and "geometry" whenever a player is open.
QJsonObject ClassDriver::videoState() const
{
    QJsonObject o;
    if (auto *teacher = qobject_cast<TeacherClassWidget *>(classWindow())) {
        TeacherVideoPlayerWidget *player = openTeacherPlayer();
        o[QStringLiteral("playerOpen")] = player != nullptr;
        QStringList ready;
        // m_room needs no test here: classWindow() gets the teacher's window through it, so it is
        // there whenever teacher is.
        if (UserList *roster = m_room->getUserList()) {
            for (const Utility::UserInfo &member : roster->getUserInfos()) {
                // The roster holds the teacher as well, who is left out: only the others have to
                // be ready.
                if (member.uid != roster->getTeacher().uid && teacher->getVideoReadyForPlaying(member.uid))
                    ready << member.uid;
            }
        }
        o[QStringLiteral("readyMembers")] = toArray(ready);
        if (player) {
            o[QStringLiteral("position")] = double(player->player()->position());
            o[QStringLiteral("playing")] = player->player()->state() == QtAV::AVPlayer::PlayingState;
            o[QStringLiteral("geometry")] = rectText(player->frameGeometry());
        }
        o[QStringLiteral("errors")] = toArray(m_videoErrors);
        o[QStringLiteral("screen")] = rectText(teacher->screen() ? teacher->screen()->availableGeometry() : QRect());
        return o;
    }
    // The student's player is a window of its own.
    StudentVideoPlayerWidget *player = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *candidate = qobject_cast<StudentVideoPlayerWidget *>(window); candidate && candidate->isVisible())
            player = candidate;
    }
    o[QStringLiteral("playerOpen")] = player != nullptr;
    if (player) {
        o[QStringLiteral("name")] = player->material().name;
        o[QStringLiteral("videoId")] = player->material().id;
        o[QStringLiteral("playReceived")] = player->didVideoPlayMsgReceived();
        o[QStringLiteral("geometry")] = rectText(player->frameGeometry());
    }
    // Given even without a player, so a test can compare the place of the class window before and
    // after a video.
    if (m_room)
        o[QStringLiteral("classWindow")] = rectText(m_room->frameGeometry());
    return o;
}

QJsonObject ClassDriver::playVideo(int row)
{
    auto *teacher = qobject_cast<TeacherClassWidget *>(classWindow());
    if (!teacher)
        return {{QStringLiteral("error"), QStringLiteral("not the teacher's window")}};
    // The tool bar's video button opens the lesson's list; a video not on disk is downloaded from its
    // tile first, then the playable tile's play button opens the player.
    if (auto *button = teacher->findChild<QPushButton *>(QStringLiteral("btnTeachingVideo")))
        button->click();
    // A guarded pointer, because the list's window can go while the download below is waited for.
    QPointer<TeacherVideoListWidget> list = teacher->videoListWidget();
    if (!list || !list->listWidget()->item(row))
        return {{QStringLiteral("error"), QStringLiteral("no such video")}};
    QListWidgetItem *item = list->listWidget()->item(row);
    // The row's widget is asked for anew on each call, since a finished download puts a playable
    // tile in place of the one with the download button. Null means that the row is not playable
    // yet or that the list is gone.
    auto tileOf = [list, item]() -> ListItemTeacherVideo * {
        return list ? qobject_cast<ListItemTeacherVideo *>(list->listWidget()->itemWidget(item)) : nullptr;
    };
    if (!tileOf()) {
        auto *download = qobject_cast<ListItemTeacherVideoNotDownloaded *>(list->listWidget()->itemWidget(item));
        if (!download)
            return {{QStringLiteral("error"), QStringLiteral("no tile")}};
        download->downloadButton()->click();
        // The download has the default limit of 15 seconds.
        if (!waitFor([&tileOf] { return tileOf() != nullptr; }))
            return {{QStringLiteral("error"), QStringLiteral("the video did not download")}};
    }
    ListItemTeacherVideo *tile = tileOf();
    const auto *label = tile->findChild<QLabel *>(QStringLiteral("labelName"));
    // Copied before play is pressed, because the player can outlive the list and the tile's label
    // may not be there afterwards.
    const QString name = label ? label->text() : QString();
    tile->playButton()->click();
    const bool opened = waitFor([this] { return openTeacherPlayer() != nullptr; });
    if (opened) {
        // From here on the player's errors are collected, and videoState() reports them. They are
        // kept when the player closes, so errors of several videos add up.
        connect(openTeacherPlayer()->player(), &QtAV::AVPlayer::error, this,
            [this](const QtAV::AVError &e) { m_videoErrors << e.string(); });
    }
    return {{QStringLiteral("row"), row}, {QStringLiteral("name"), name}, {QStringLiteral("playerOpen"), opened}};
}

QJsonObject ClassDriver::closeVideo()
{
    TeacherVideoPlayerWidget *player = openTeacherPlayer();
    if (!player)
        return {{QStringLiteral("error"), QStringLiteral("no player")}};
    // The answer says that closing was asked for; whether the player is gone shows as "playerOpen"
    // in the next state.
    player->close();
    return {{QStringLiteral("closed"), true}};
}

// The teacher's player is a window of its own, outliving the list that opened it.
TeacherVideoPlayerWidget *ClassDriver::openTeacherPlayer() const
{
    // A player that was closed can still exist as a hidden window, so only a visible one counts as
    // open.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *player = qobject_cast<TeacherVideoPlayerWidget *>(window); player && player->isVisible())
            return player;
    }
    return nullptr;
}

QJsonObject ClassDriver::selectTile(const QString &uid, bool on)
{
    // A click on a student's tile shows the student in the big video; a second one puts the video back.
    ClassWidget *window = classWindow();
    WidgetVideoItemList *tiles = window ? window->getVideoItemList() : nullptr;
    WidgetVideoItem *tile = tiles ? tiles->getItemByUid(uid) : nullptr;
    if (!tile)
        return {{QStringLiteral("error"), QStringLiteral("no tile")}};
    // Showing and putting back are two slots, so the step says which one it wants and need not
    // know the present state.
    if (on)
        window->slot_switchBigVideo(tile);
    else
        window->slot_switchSmallVideo(tile);
    WidgetBigVideo *big = window->bigVideo();
    // Read from the big video itself and not from the request, so it tells who is really shown;
    // empty if nobody is.
    return {{QStringLiteral("bigVideoUid"), big && big->isVisible() ? big->getUserInfo().uid : QString()}};
}

QJsonObject ClassDriver::praise(const QString &uid)
{
    // The tile's praise button.
    ClassWidget *window = classWindow();
    UserList *roster = m_room ? m_room->getUserList() : nullptr;
    Utility::UserInfo member;
    if (!window || !roster || !roster->getUserByUid(uid, member))
        return {{QStringLiteral("error"), QStringLiteral("no such member")}};
    window->praise()->clickePraise(member);
    // member is a copy filled by the lookup, so it is fetched again; otherwise the answer would
    // give the count from before the praise.
    roster->getUserByUid(uid, member);
    return {{QStringLiteral("praiseCount"), member.praiseCount}};
}

QJsonObject ClassDriver::switchMode(int mode)
{
    if (!m_room)
        return {{QStringLiteral("error"), QStringLiteral("no class")}};
    // The teacher's mode switch above the class window.
    m_room->slot_switchMode(mode);
    // The mode is read back from the room and not taken from the request; -1 stands for no mode at
    // all.
    return {{QStringLiteral("mode"), m_room->currentMode() ? m_room->currentMode()->modeType() : -1}};
}

QJsonObject ClassDriver::giveFlower()
{
    // The award panel's flower button gives the selected students a flower, once the panel offers it.
    QPushButton *flower = nullptr;
    // The button is looked up again on each try, since the mode panel may appear or change during
    // the wait. It stays in flower after a timeout, so that the error can say what was missing.
    const bool offered = waitFor([this, &flower] {
        WidgetClassMode *mode = m_room ? m_room->currentMode() : nullptr;
        flower = mode && mode->modeType() == WidgetClassMode::kPrizeMode
            ? mode->findChild<QPushButton *>(QStringLiteral("pushButton_flower"))
            : nullptr;
        return flower && flower->isVisible() && flower->isEnabled();
    });
    if (!offered) {
        // The two flags appear as numbers: "visible 1, enabled 0" means that the panel shows the
        // button but does not offer it yet.
        return {{QStringLiteral("error"),
            flower ? QStringLiteral("flower button visible %1, enabled %2")
                         .arg(flower->isVisible())
                         .arg(flower->isEnabled())
                   : QStringLiteral("not in the award mode")}};
    }
    flower->click();
    return {{QStringLiteral("given"), true}};
}

QJsonObject ClassDriver::endClass()
{
    if (!m_room)
        return {{QStringLiteral("error"), QStringLiteral("no class")}};
    // The title bar's close button; the question is answered yes.
    m_room->slot_closeWidget();
    // Closing can delete the window, which turns m_room null, so null counts as closed just as
    // hidden does. There is no wait here, unlike in leaveClass().
    return {{QStringLiteral("closed"), !m_room || !m_room->isVisible()}};
}

QJsonObject ClassDriver::leaveClass()
{
    if (!m_room)
        return {{QStringLiteral("error"), QStringLiteral("no class")}};
    // The title bar's close button; the question is answered yes (确定).
    m_room->slot_closeWidget();
    // Any one of the three signs is enough: the window is deleted, it has left the class, or it is
    // hidden. Null is tested first because the other two need the window.
    const bool left = waitFor([this] { return !m_room || !m_room->isInClass() || !m_room->isVisible(); });
    return {{QStringLiteral("left"), left}};
}

QJsonObject ClassDriver::enterClassAgain()
{
    // The id was kept by start() and does not depend on the old window, which may be gone by now.
    if (m_classId.isEmpty())
        return {{QStringLiteral("error"), QStringLiteral("no class entered before")}};
    // The presence heard was the last class window's: the new one has heard nobody yet.
    m_presenceJoined.clear();
    // The lesson card's 上课 joins the class through the main window, as the first entry did.
    m_main->joinClass(m_classId);
    // Waits until the room is in the class, on the screen and has its class widget, because the
    // steps that follow need all three.
    const bool entered = waitFor([this] {
        WidgetClassRoom *room = m_main->classRoom();
        return room && room->isInClass() && room->isVisible() && room->classWidget();
    });
    if (!entered)
        return {{QStringLiteral("error"), QStringLiteral("the class window did not open again")}};
    // The main window may show the same room again or make a new one. Only a new one is watched,
    // since a second connection to the same object would do the work twice.
    if (m_room != m_main->classRoom()) {
        m_room = m_main->classRoom();
        watchClassWindow();
    }
    // Cleared only after a successful entry, so a failed one leaves the window reported as closed.
    m_classWindowClosed = false;
    return {{QStringLiteral("entered"), true}, {QStringLiteral("classId"), m_room->classId()}};
}

void ClassDriver::watchClassWindow()
{
    // The window left behind by a re-entry may go later: only the one shown counts.
    QObject *room = m_room.data();
    // room is used only to compare addresses and is never followed, as the object is being
    // destroyed when the handler runs. A QPointer already reads null by then, so the null test
    // catches the window on show. If m_room points at a newer window, neither test holds and the
    // flag stays as it is.
    connect(room, &QObject::destroyed, this, [this, room] {
        if (m_room.isNull() || m_room.data() == room)
            m_classWindowClosed = true;
    });
}
