/*
 * Leads from a lesson to its open micro class window in two network steps: the lesson's
 * information, then the poster of its first video. click() filters what may start, open() stores
 * the lesson and its start time, and the slots carry m_lesson, m_info and m_startedMs on to the
 * window built when the cover arrives. m_idle turns false when the request starts and true again
 * at each end of the road, whether a window opened or not. Closing a window removes its entry and
 * may report the micro class as finished.
 */
#include "home/MicroClassOpener.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/Clock.h"
#include "core/EventRecord.h"
#include "core/JsonText.h"
#include "core/LogMask.h"
#include "core/SignalQueueMgr.h"
#include "core/Translatelanguage.h"
#include "home/ReplySlots.h"
#include "media/MicroClassWidget.h"
#include "net/Downloads.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/StudentApis.h"
#include "widgets/LoadingWidget.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/promptMessageWidget.h"

#include <QDebug>
#include <QJsonDocument>
#include <QWidget>

MicroClassOpener::MicroClassOpener(QWidget *page, QObject *parent)
    : QObject(parent ? parent : page)
    , m_page(page)
{ }

MicroClassOpener::~MicroClassOpener()
{
    // The map is emptied before the windows are deleted. A closed signal arriving during the
    // deletions then finds no entry and reports no completion, and the loop does not walk a map
    // that is being changed.
    const auto open = m_windows.values();
    m_windows.clear();
    for (const OpenWindow &w : open)
        delete w.window.data();
}

LoadingWidget *MicroClassOpener::loadingPane() const
{
    return m_loading.data();
}

MicroClassWidget *MicroClassOpener::window(const QString &classId) const
{
    const auto found = m_windows.constFind(classId);
    // Null comes back both for an unknown lesson and for an entry whose window has already been
    // deleted.
    return found == m_windows.cend() ? nullptr : found->window.data();
}

MicroClassWidget *MicroClassOpener::anyWindow() const
{
    for (const OpenWindow &w : m_windows) {
        if (w.window)
            return w.window;
    }
    return nullptr;
}

void MicroClassOpener::open(const BookedCourseDetail &lesson)
{
    // -1 marks an opening that is not timed. The time is taken here and not in the request slot,
    // so a reload from the pane keeps the first start.
    m_startedMs = !m_stopwatch || lesson.lesson_state.micro_lesson_status ? -1 : Clock::program().nowMs();
    m_lesson = lesson;
    slot_getMicroClassInfo();
}

void MicroClassOpener::click(bool hasMicroClass, const BookedCourseDetail &lesson, int source,
    const std::function<void(MicroClassWidget *)> &reopen)
{
    if (!hasMicroClass) {
        MessageBoxGate::about(
            m_page, Translatelanguage::instance()->translate(QStringLiteral("pelto"), 0), kNoMicroClassText);
        return;
    }
    // m_lesson and m_startedMs serve a single opening at a time; a second click taken now would
    // overwrite them before the first window is built.
    if (!m_idle)
        return;
    // This comes before the enter record, so going back to a window that is already open writes no
    // new record.
    if (MicroClassWidget *w = window(lesson.id)) {
        reopen(w);
        return;
    }
    EventRecord(420, QStringLiteral("micro_class_enter"))
        .id(QStringLiteral("room"), lesson.id)
        .id(QStringLiteral("mid"), lesson.materials.mid)
        .number(QStringLiteral("source"), source)
        .write();
    open(lesson);
}

void MicroClassOpener::slot_getMicroClassInfo()
{
    // Set here as well as relied on by click(), because the pane's reload signal calls this slot
    // directly.
    m_idle = false;
    if (m_request) {
        // The pane's reload while a request runs: the late answer of the first must not land.
        m_request->disconnect(this);
        m_request->abort();
    }
    m_request
        = StudentApis::instance()->getMicroLesson(this, m_lesson.materials.mid, QStringLiteral("12"), appVersion());
    m_request->setAutoDelete(true);
    connectReply(m_request, this, &MicroClassOpener::slot_onStart_getMicroClassInfo,
        &MicroClassOpener::slot_onFinish_getMicroClassInfo, &MicroClassOpener::slot_onSuccess_getMicroClassInfo,
        &MicroClassOpener::slot_onFailure_getMicroClassInfo);
    qInfo().noquote() << "slot_getMicroClassInfo classId:" << m_lesson.id;
    // Unlike the micro class's own records (420 to 425), the request names the room as quoted text.
    EventRecord(321, QStringLiteral("user_join_room_request")).text(QStringLiteral("room"), m_lesson.id).write();
}

void MicroClassOpener::slot_onStart_getMicroClassInfo()
{
    // A reload finds the pane still there and reuses it, so the reload signal is connected once
    // per pane.
    if (!m_loading) {
        m_loading = new LoadingWidget(m_page);
        m_loading->setObjectName(QStringLiteral("widgetMicroClassLoading"));
        connect(m_loading, &LoadingWidget::signal_reload, this, &MicroClassOpener::slot_getMicroClassInfo);
    }
    qInfo("slot_onStart_getMicroClassInfo");
    m_loading->setGif(QStringLiteral(":/image/class/classLoading_greyBG.gif"));
    m_loading->setColors(
        QStringLiteral("#ffffff"), QStringLiteral(" rgb(70, 68, 68)"), QStringLiteral("rgba(70, 68, 68, 0)"));
    // The size is taken anew at each start, since the page may have been resized while the pane
    // was up.
    m_loading->resize(m_page->width(), m_page->height());
    m_loading->setState(LoadingWidget::Loading);
}

void MicroClassOpener::slot_onFinish_getMicroClassInfo()
{
    qInfo("slot_onFinish_getMicroClassInfo finished.");
}

void MicroClassOpener::closeLoadingPane()
{
    if (!m_loading)
        return;
    m_loading->setState(LoadingWidget::HiddenToo);
    m_loading->deleteLater();
    // deleteLater() leaves the object alive until the event loop runs. Clearing the pointer now
    // makes the next request build a new pane instead of reusing the one about to go.
    m_loading = nullptr;
}

void MicroClassOpener::slot_onSuccess_getMicroClassInfo(QString response)
{
    QJsonParseError error {};
    const QJsonDocument document = parseJsonText(response.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCritical("parse json error:%d, json:%s", int(error.error), qUtf8Printable(maskSecrets(response)));
        qCritical("from json to MicroClassInfoEntity failed");
        // The pane has to go and m_idle has to return on each early exit, or the page would stay
        // covered and further clicks would be ignored.
        closeLoadingPane();
        m_idle = true;
        return;
    }
    MicroClassInfoEntity answer;
    parseMicroClassInfoResponse(document.object(), answer);
    qInfo().noquote() << "slot_onSuccess_getMicroClassInfo response: " << maskSecrets(response);
    qInfo().noquote() << "slot_onSuccess_getMicroClassInfo mid:" << m_lesson.materials.mid;
    // Starting from an empty entity keeps values of the lesson opened before from staying in the
    // fields that are not copied here.
    m_info = MicroClassInfoEntity();
    m_info.title = answer.title;
    m_info.mid_name = answer.mid_name;
    m_info.description = answer.description;
    m_info.video_list = answer.video_list;
    // The cover step below reads the first video, so an empty list must end the opening here. No
    // message box is shown.
    if (m_info.video_list.isEmpty()) {
        closeLoadingPane();
        m_idle = true;
        return;
    }
    if (m_coverDownload) {
        // Without the disconnect, the success of an older cover could open a window of its own
        // with the newer lesson's data.
        m_coverDownload->disconnect(this);
        m_coverDownload->abort(true);
    }
    m_coverDownload = downloadImage(this, m_info.video_list.first().poster);
    connectReply(m_coverDownload, this, &MicroClassOpener::slot_onStart_download_MicroVideoCover,
        &MicroClassOpener::slot_onFinish_download_MicroVideoCover,
        &MicroClassOpener::slot_onSuccess_download_MicroVideoCover,
        &MicroClassOpener::slot_onFailure_download_MicroVideoCover);
}

void MicroClassOpener::slot_onSuccess_download_MicroVideoCover(QString url, QString filePath)
{
    qInfo().noquote() << "preview: slot_onSuccess_download_MicroVideoCover: url: " << maskSecrets(url)
                      << ", filePath: " << filePath;
    closeLoadingPane();
    auto *micro = new MicroClassWidget;
    // The window deletes itself on closing, which is why the map holds a QPointer to it.
    micro->setAttribute(Qt::WA_DeleteOnClose);
    if (m_source)
        micro->setSource(m_source());
    micro->setCourseDetail(m_lesson);
    // The start time is copied into the entry because m_startedMs is overwritten by the next
    // opening. It dates from open(), so the loading time counts as watched time too.
    m_windows.insert(m_lesson.id, OpenWindow {micro, m_startedMs});
    connect(micro, &MicroClassWidget::signal_microClassWidgetClosed, this, &MicroClassOpener::slot_microClassWClosed);
    micro->setMicroClassInfo(m_info);
    micro->setCoverImage(filePath);
    micro->show();
    // Idle is restored before the signal, so a listener may start another opening from its
    // handler.
    m_idle = true;
    emit signal_windowOpened(micro);
}

void MicroClassOpener::slot_onFailure_download_MicroVideoCover(int errorCode)
{
    qCritical() << "MicroVideo: slot_onFailure_download_MicroVideoCover: errorCode: " << errorCode;
    // A failed cover ends the opening without a window or a message box; the next click begins
    // again with the information request.
    m_idle = true;
    closeLoadingPane();
}

void MicroClassOpener::slot_onFailure_getMicroClassInfo(BaseEntity baseEntity)
{
    m_idle = true;
    qCritical().noquote() << QStringLiteral("slot_getMicroClassInfo failured, errCode:%1, errMsg:%2")
                                 .arg(baseEntity.errorCode)
                                 .arg(baseEntity.errorMsg);
    ActionLog::instance()->actionError(QStringLiteral("get_MicroClassInfo_failure"),
        QStringLiteral("{classid:%1,code:%2,errMsg:%3}")
            .arg(m_failureClassId ? m_failureClassId() : m_lesson.id)
            .arg(baseEntity.errorCode)
            .arg(baseEntity.errorMsg));
    // The pane is taken away before the message appears, so it does not cover the page behind the
    // box.
    closeLoadingPane();
    // Code 410 shows the server's own text as a prompt on the page; other codes get the fixed text
    // in a message box.
    if (baseEntity.errorCode == kShownMessageCode) {
        showPromptMessage(baseEntity.errorMsg, m_page, 2, false);
    } else {
        MessageBoxGate::about(
            m_page, Translatelanguage::instance()->translate(QStringLiteral("pelto"), 0), kEnterFailedText);
    }
    qCritical().noquote() << QStringLiteral("getMicroClassInfo failured, errCode:%1, errMsg:%2")
                                 .arg(baseEntity.errorCode)
                                 .arg(baseEntity.errorMsg);
}

void MicroClassOpener::slot_microClassWClosed(BookedCourseDetail courseDetail)
{
    // Looked up without inserting: an empty entry would be raised by the next click.
    const auto found = m_windows.find(courseDetail.id);
    if (found == m_windows.end())
        return;
    // The value is copied out first because erase() invalidates the iterator.
    const qint64 startedMs = found->startedMs;
    m_windows.erase(found);
    // An untimed window counts as 0 ms and so stays below the limit. One opened at 1,000,000 and
    // closed at 1,480,000 has 480,000 ms, which just reaches it.
    const qint64 watchedMs = startedMs < 0 ? 0 : Clock::program().nowMs() - startedMs;
    // The status comes from the detail the closing window hands over, since m_lesson may already
    // be another lesson.
    if (!courseDetail.lesson_state.micro_lesson_status && watchedMs >= kWatchedMs)
        SignalQueueMgr::instance()->signalMicroClassFinished(courseDetail.id);
}
