/*
 * Carries out what the monitoring service asks of this side during a class, and the user's own
 * leaving of it. Each remote command first checks that it names the current user, then acts
 * through the session, a toast or a message box, and most leave an event record. Leaving asks for
 * confirmation and may send a student on to the after-class test, whose page window is also opened
 * and tracked here. Message boxes can run an event loop in which the container is deleted, so a
 * QPointer to its window is tested after them before members are used again.
 */
#include "classroom/ClassContainerCommands.h"

#include "classroom/ClassSession.h"
#include "core/ActionLog.h"
#include "core/EventRecord.h"
#include "core/SignalQueueMgr.h"
#include "core/Singleton.h"
#include "protocol/ResponseDeviceInfo.h"
#include "rtc/DeviceDetectingUtil.h"
#include "rtc/SDKProxy.h"
#include "session/AppContext.h"
#include "session/GlobalCurrentUser.h"
#include "session/Supervision.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/TranslatedText.h"
#include "widgets/WebWindowHooks.h"
#include "widgets/promptMessageWidget.h"

#include <QDialog>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

namespace {

constexpr int kToastSeconds = 5;

bool isForMe(const QString &uid)
{
    // The empty check matters before a user is known: two empty uids would otherwise match, and a
    // command without an address would be obeyed.
    return !uid.isEmpty() && uid == GlobalCurrentUser::uid();
}

// The common head of the monitor records. The type tells the commands apart: 1 for refreshApp, 2
// for the video profile, 3 for a system message, 4 for a device switch. Callers add their own
// fields and have to call write().
EventRecord monitorEvent(const QString &classId, int type)
{
    EventRecord record(269, QStringLiteral("it_monitor"));
    record.text(QStringLiteral("room"), classId).number(QStringLiteral("type"), type);
    return record;
}

void addDevices(DeviceDetectingUtil *registry, int kind, QVector<DeviceItem> &out)
{
    // The kinds are 1 for speakers, 2 for microphones and 3 for cameras. A missing list adds
    // nothing, so the answer still goes out with that kind empty.
    const DeviceEntryList *list = registry->getDeviceList(kind);
    if (list == nullptr) {
        qCritical() << "<DeviceManager> getDevices is NULL.";
        return;
    }
    for (const DeviceEntry &entry : *list) {
        DeviceItem item;
        item.deviceId = entry.getDeviceId();
        item.deviceName = entry.displayName();
        item.deviceType = kind;
        out.append(item);
    }
}

} // namespace

ClassContainerCommands::ClassContainerCommands(ClassSession &session, Container container)
    : m_session(session)
    , m_container(std::move(container))
{ }

ClassContainerCommands::~ClassContainerCommands()
{
    // The page window is not left behind when the commands go. If it was closed and deleted
    // earlier, the QPointer is already null.
    if (m_homeTestingView)
        m_homeTestingView->deleteLater();
}

bool ClassContainerCommands::isOpenableTestUrl(const QString &url)
{
    // The address comes from outside and is opened as a page, so only http and https with a host
    // pass. A local file, a relative path or an empty string is refused.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && !parsed.host().isEmpty();
}

qint64 ClassContainerCommands::elapsedClassSeconds() const
{
    // The server's clock is in milliseconds and the begin time in seconds. With a begin of 1000
    // and a server time of 1600500 the result is 1600 - 1000 = 600; before the class begins it is
    // negative.
    return m_session.serverNowMs() / 1000 - AppContext::instance()->classBeginTime();
}

void ClassContainerCommands::showBackendToast(const QString &alertMsg)
{
    // The notice comes from outside: the prompt shows its text as it stands, never read as markup (which could
    // name local files as pictures).
    showPromptMessage(translated("backendSysFlag") + alertMsg, m_container.window, kToastSeconds, true);
}

void ClassContainerCommands::sysMsg(const ImMsgInfo &info, const SendSysMsg &data)
{
    Q_UNUSED(info)
    qInfo() << "slot_receiveSendSysMsg";
    if (!isForMe(data.uid)) {
        qInfo() << "this msg is not send to me.";
        return;
    }
    // Recorded before anything is shown, so a notice that only replaces the text of an open box,
    // or is not shown at all, is still on record.
    monitorEvent(data.classid, 3)
        .text(QStringLiteral("remark"), data.content)
        .number(QStringLiteral("user"), data.uid.toLongLong())
        .write();
    const QString title = translated("pelto");
    if (m_session.isStudent()) {
        // One box serves all notices: a later one replaces the text. The close timer is not
        // started again, so the new text stays only for what is left of the first one's time.
        if (m_sysMsgBox) {
            m_sysMsgBox->setText(data.content);
            m_sysMsgBox->raise();
            return;
        }
        auto *box = new QMessageBox(QMessageBox::NoIcon, title, QString(), QMessageBox::NoButton, nullptr,
            Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        box->setObjectName(QStringLiteral("messageBoxSysMsg"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Set before the text, so that remote content is shown as written and not read as markup.
        box->setTextFormat(Qt::PlainText);
        box->setText(data.content);
        box->setIconPixmap(QPixmap(QStringLiteral(":/image/class/icon_logo.png")));
        // The box is the timer's context: if the user closes it earlier, the timer goes with it
        // and does not reach a deleted box.
        QTimer::singleShot(kSysMsgCloseMs, box, &QWidget::close);
        m_sysMsgBox = box;
        box->show();
        return;
    }
    // The about box runs its own loop: notices arriving while it is open are not stacked into further ones.
    if (m_isAboutOpen)
        return;
    m_isAboutOpen = true;
    // The container can be deleted while the about box runs its loop. The flag is a member, so it
    // is written afterwards only if the window is still there.
    QPointer<QWidget> room(m_container.window);
    // The about box reads its text as markup when it looks like some: the remote text is escaped first.
    MessageBoxGate::about(m_container.window, title, Qt::convertFromPlainText(data.content));
    if (room)
        m_isAboutOpen = false;
}

void ClassContainerCommands::refreshApp(const ImMsgInfo &info, const RefreshApp &data)
{
    Q_UNUSED(info)
    if (!isForMe(data.uid) || (data.type != 2 && data.type != 3))
        return;
    showBackendToast(data.alertMsg);
    monitorEvent(data.classid, 1)
        .number(QStringLiteral("remark"), data.type)
        .number(QStringLiteral("user"), data.uid.toLongLong())
        .write();
}

void ClassContainerCommands::requestDeviceInfo(const ImMsgInfo &info, const RequestDeivceInfo &data)
{
    qInfo() << "<switchDevice> start slot_receiveRequestDeivceInfo";
    // Without a device registry there is nothing to list, and the request gets no answer.
    DeviceDetectingUtil *registry = Singleton<DeviceDetectingUtil>::existing();
    if (!isForMe(data.uid) || registry == nullptr)
        return;
    // The answer goes to the requester's own topic: a uid that is not a number would name another one.
    if (!ClassSession::isDecimalId(info.uid)) {
        qWarning().noquote() << QStringLiteral("<switchDevice> device request from a malformed sender dropped");
        return;
    }
    ResponseDeviceInfo response;
    response.classid = m_container.classId();
    response.uid = info.uid;
    // The current devices are read from the settings file, the lists below from the registry, both
    // under the same kind numbers.
    response.curSpeakerId = DeviceDetectingUtil::readDeviceFromSettingFile(1).first;
    response.curMicrophoneId = DeviceDetectingUtil::readDeviceFromSettingFile(2).first;
    response.curCameraId = DeviceDetectingUtil::readDeviceFromSettingFile(3).first;
    addDevices(registry, 1, response.speackers);
    addDevices(registry, 2, response.microphones);
    addDevices(registry, 3, response.cameras);
    qInfo() << "<switchDevice> before send msg";
    // The answer goes to the sender of the request, info.uid, and not to data.uid, which is this
    // user.
    m_session.answerDeviceInfo(response, info.uid);
    const QString json = QString::fromUtf8(QJsonDocument(response.toJson()).toJson(QJsonDocument::Compact));
    qInfo().noquote() << QStringLiteral("<switchDevice> have sent msg to %1, strJson:%2").arg(info.uid, json);
    qInfo() << "<switchDevice> end slot_receiveRequestDeivceInfo";
}

void ClassContainerCommands::switchDevice(const ImMsgInfo &info, const SwitchDevice &data)
{
    Q_UNUSED(info)
    if (!isForMe(data.uid))
        return;
    // This handler tells the user and records the command; it calls nothing that changes a device.
    showBackendToast(data.alertMsg);
    qInfo().noquote() << QStringLiteral("<switchDevice> slot_receiveSwitchDevice, alertMsg:%1").arg(data.alertMsg);
    // Device type and name are packed into one JSON object, since the record has a single remark
    // field.
    QJsonObject remark;
    remark.insert(QStringLiteral("device_type"), data.deviceType);
    remark.insert(QStringLiteral("device_name"), data.deviceName);
    monitorEvent(data.classid, 4)
        .json(QStringLiteral("remark"), QString::fromUtf8(QJsonDocument(remark).toJson(QJsonDocument::Compact)))
        .number(QStringLiteral("user"), data.uid.toLongLong())
        .write();
}

void ClassContainerCommands::setVideoProfile(const ImMsgInfo &info, const SetVideoProfileMsg &data)
{
    Q_UNUSED(info)
    qInfo() << "slot_receiveSetVideoProfileMsg";
    if (!isForMe(data.uid))
        return;
    AVSDK::VideoProfile profile;
    profile.profile = data.video_profile;
    profile.bitrate = -1;
    profile.width = -1;
    profile.height = -1;
    profile.fps = -1;
    // A refused profile is only logged. The event below is written either way, so it records that
    // the command came, not that it worked.
    const int result = m_session.engine()->setVideoProfile(profile);
    if (result != 0)
        qWarning().noquote() << QStringLiteral("setVideoProfile by the monitor failed, profile:%1, errCode:%2")
                                    .arg(data.video_profile)
                                    .arg(result);
    monitorEvent(data.classid, 2)
        .number(QStringLiteral("remark"), data.video_profile)
        .number(QStringLiteral("user"), data.uid.toLongLong())
        .write();
}

void ClassContainerCommands::updateWidget()
{
    // A 1 x 1 window over the container for a moment makes the window repaint what the courseware changed. It
    // runs no event loop of its own: the switch that asked for it ends first, and what arrives meanwhile (another
    // switch, the class closed) is handled after it, never in the middle. The window goes with the container.
    m_container.window->update();
    // One refresh window at a time: a call while it is open only asks for the repaint above. It
    // deletes itself on closing, which clears the pointer and lets the next call make a new one.
    if (m_refreshWindow)
        return;
    auto *dialog = new QDialog(m_container.window);
    dialog->setObjectName(QStringLiteral("dialogRefresh"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedSize(1, 1);
    dialog->move(1, 1);
    QTimer::singleShot(kRefreshAcceptMs, dialog, &QWidget::close);
    m_refreshWindow = dialog;
    dialog->show();
}

void ClassContainerCommands::closeWithConfirmation()
{
    // Both the closingChanged callback and the question below may end with the container deleted,
    // so this pointer is tested after each before a member is read.
    QPointer<QWidget> room(m_container.window);
    m_container.closingChanged(true);
    if (!room)
        return;
    qint64 elapsed = elapsedClassSeconds();
    const bool student = m_session.isStudent();
    // Decides only the wording of the question; whether the test opens is decided anew after the
    // answer.
    const bool challenge = student && !m_container.homeTestingUrl().isEmpty() && elapsed > kHomeTestingAfterSeconds;
    const QString text = challenge ? QStringLiteral("即将离开课堂，进入闯关环节") : translated("suretoleaveclassroom");
    // The student's question is Chinese: so are its buttons, with the program's words for them.
    QMap<QMessageBox::StandardButton, QString> buttonTexts;
    if (student)
        buttonTexts = {{QMessageBox::Yes, QStringLiteral("确定")}, {QMessageBox::No, QStringLiteral("取消")}};
    const QMessageBox::StandardButton answer = MessageBoxGate::warning(m_container.window, translated("pelto"), text,
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, buttonTexts);
    // A kick-out may have closed and deleted the container while the question was open.
    if (!room)
        return;
    if (answer != QMessageBox::Yes) {
        qInfo() << "clicked no, cancel close.";
        // Takes back the closingChanged(true) from above. Every path that keeps the class open has
        // to do this, or the container would go on believing it is closing.
        m_container.closingChanged(false);
        return;
    }
    // Read again because the question may have stood open for a while: a student asked 10 seconds
    // before the limit who answers 20 seconds later is now past it.
    elapsed = elapsedClassSeconds();
    qInfo().noquote() << QStringLiteral("<ClassReview> try to comment class, time:%1, isCommented:%2")
                             .arg(elapsed)
                             .arg(m_container.isCommented() ? 1 : 0);
    // Address and class id are used before the window closes, as the container may not be there to
    // ask afterwards.
    const QString url = m_container.homeTestingUrl();
    if (student && elapsed > kHomeTestingAfterSeconds && !isSupervision() && m_container.freeTry() != 100
        && !url.isEmpty()) {
        if (isOpenableTestUrl(url))
            SignalQueueMgr::instance()->signalOpenHomeTesting(m_container.classId(), url);
        else
            qWarning() << "the after-class test address is no web address: not opened";
    }
    m_container.window->close();
    // Reported only while the window still exists; if closing deleted it, nobody is left to tell.
    if (room)
        m_container.closed();
}

void ClassContainerCommands::openHomeTesting()
{
    // Only one test page is open at a time: a second request brings the existing one back, also
    // from minimised, and is not logged as a new click.
    if (QWidget *open = m_homeTestingView.data()) {
        open->showNormal();
        open->raise();
        return;
    }
    const QString url = m_container.homeTestingUrl();
    if (!isOpenableTestUrl(url)) {
        qWarning() << "the after-class test address is no web address: not opened";
        return;
    }
    // The page window deletes itself on close and reports it; the container may be gone by then.
    QPointer<QWidget> room(m_container.window);
    // The callback holds copies of the window pointer and of the container's function, not this
    // object, so it can still run after the commands are gone.
    QWidget *view = WebWindowHooks::openClassPage(m_container.classId(), QStringLiteral("出门闯关"), url,
        [room, closed = m_container.homeTestingViewClosed](const QString &classId) {
            if (room)
                closed(classId);
        });
    // If no window came up nothing is remembered or logged, and the next request tries again.
    if (view == nullptr)
        return;
    m_homeTestingView = view;
    ActionLog::instance()->actionClick(QStringLiteral("click_classrom_homeTesting"),
        QStringLiteral("classid:%1, :%2").arg(m_container.classId(), url));
}

void ClassContainerCommands::homeTestingClosed()
{
    // Deleted later rather than at once, because the call may come out of the window's own close
    // report.
    if (QWidget *view = m_homeTestingView.data())
        view->deleteLater();
    // Cleared by hand, since the QPointer turns null only when the deletion happens. A request
    // before then would raise the closing window instead of opening a new one.
    m_homeTestingView = nullptr;
}
