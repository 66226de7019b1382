/*
 * Opens the lesson windows of the course page and keeps track of those that are open. A micro
 * class click goes straight to MicroClassOpener. An old preview takes two steps: slot_onOldPreView
 * asks the server for the materials, and the success handler builds the window from the answer.
 * Two maps by class id follow these steps, m_oldPreviewRequests while an answer is awaited and
 * m_oldPreviewWindows once a window exists. The home testing window goes through ClassPageWindows
 * and is held by a single pointer.
 */
#include "home/CoursePageLessonWindows.h"

#include "core/ActionLog.h"
#include "home/ClassPageWindows.h"
#include "home/MicroClassOpener.h"
#include "home/StudentPreview.h"
#include "media/MicroClassWidget.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"

#include <QDebug>
#include <QWidget>

CoursePageLessonWindows::CoursePageLessonWindows(QWidget *page, TabSource tabSource)
    : QObject(page)
    , m_page(page)
    , m_tabSource(std::move(tabSource))
    , m_micro(new MicroClassOpener(page, this))
{
    // The lambda asks the tab source at each call, so a later change of tab is seen; without a tab
    // source the value is 1, completed.
    m_micro->setSourceProvider([this] { return m_tabSource ? m_tabSource() : 1; });
}

CoursePageLessonWindows::~CoursePageLessonWindows()
{
    // The map is emptied before the windows are deleted: this object's connections still work
    // here, so a close signal sent during a delete finds no entry, and the loop walks its own
    // copy. A window already gone is a null pointer, and deleting null does nothing.
    const auto previews = m_oldPreviewWindows.values();
    m_oldPreviewWindows.clear();
    for (const QPointer<StudentPreview> &w : previews)
        delete w.data();
    ClassPageWindows::release(m_homeTestingWindow);
}

bool CoursePageLessonWindows::isMicroClassIdle() const
{
    return m_micro->isIdle();
}

MicroClassWidget *CoursePageLessonWindows::microClassWindow(const QString &classId) const
{
    return m_micro->window(classId);
}

StudentPreview *CoursePageLessonWindows::oldPreviewWindow(const QString &classId) const
{
    return m_oldPreviewWindows.value(classId).data();
}

void CoursePageLessonWindows::slot_clickedMicroClass(bool hasMicroClass, BookedCourseDetail courseInfo)
{
    m_micro->click(hasMicroClass, courseInfo, m_tabSource ? m_tabSource() : 1, [](MicroClassWidget *open) {
        open->showNormal();
        open->raise();
    });
}

void CoursePageLessonWindows::slot_onOldPreView(QString classID, QString mid, int courseType)
{
    // An entry whose window still exists is raised and nothing is requested. A null entry belongs
    // to a window that was destroyed, and is dropped so that a new one can be asked for.
    const auto found = m_oldPreviewWindows.find(classID);
    if (found != m_oldPreviewWindows.end()) {
        if (StudentPreview *open = found->data()) {
            open->showNormal();
            open->raise();
            return;
        }
        m_oldPreviewWindows.erase(found);
    }
    // value() gives null for a missing entry and also for a request object that has been
    // destroyed, so a leftover entry does not block a new request.
    if (m_oldPreviewRequests.value(classID))
        return;
    // A mid that is not a number is passed on as 0, which is what toInt() gives on failure.
    EntityNetworkReplyHolder *request = StudentApis::instance()->getOldVersionPreviewMaterials(this, mid.toInt());
    request->setAutoDelete(true);
    m_oldPreviewRequests.insert(classID, request);
    connect(request, &EntityNetworkReplyHolder::signal_onStart, this,
        &CoursePageLessonWindows::slot_onStart_getOldPreviewData);
    connect(request, &EntityNetworkReplyHolder::signal_onFinish, this,
        &CoursePageLessonWindows::slot_onFinish_getOldPreviewData);
    // Each answer carries the lesson it was asked for: answers of two lessons may cross.
    connect(request, &EntityNetworkReplyHolder::signal_onSuccess, this,
        [this, classID, courseType](
            const QString &response) { onSuccess_getOldPreviewData(classID, courseType, response); });
    connect(request, &EntityNetworkReplyHolder::signal_onFailure, this,
        [this, classID](const BaseEntity &baseEntity) { onFailure_getOldPreviewData(classID, baseEntity); });
    connect(request, &EntityNetworkReplyHolder::signal_onAbort, this,
        [this, classID] { m_oldPreviewRequests.remove(classID); });
}

void CoursePageLessonWindows::onSuccess_getOldPreviewData(
    const QString &classId, int courseType, const QString &response)
{
    // Removed before the window is built, so the lesson can be asked for again even if this answer
    // yields no window.
    m_oldPreviewRequests.remove(classId);
    StudentPreview *preview = newOldPreviewWindow(classId, courseType, response);
    if (!preview)
        return;
    m_oldPreviewWindows.insert(classId, preview);
    connect(preview, &StudentPreview::signalPreviewClosed, this, &CoursePageLessonWindows::slot_onOldPreviewClosed);
    // A window closed another way than by its close button reports nothing: its entry goes as it closes.
    connect(preview, &BaseMainWidget::signal_close, this, [this, classId, preview] {
        // The entry goes only if it is empty or still holds this very window; a newer window under
        // the same class id keeps its entry.
        const auto found = m_oldPreviewWindows.find(classId);
        if (found != m_oldPreviewWindows.end() && (found->isNull() || found->data() == preview))
            m_oldPreviewWindows.erase(found);
    });
    preview->show();
}

void CoursePageLessonWindows::onFailure_getOldPreviewData(const QString &classId, const BaseEntity &baseEntity)
{
    // Without this the entry could hold back the next click on the same lesson for as long as the
    // failed request object lives.
    m_oldPreviewRequests.remove(classId);
    qCritical().noquote() << QStringLiteral("Get old preview data failed,errorCode: %1, errorMsg: %2")
                                 .arg(baseEntity.errorCode)
                                 .arg(baseEntity.errorMsg);
}

void CoursePageLessonWindows::slot_onOldPreviewClosed(QString classid)
{
    m_oldPreviewWindows.remove(classid);
}

void CoursePageLessonWindows::slot_openHomeTesting(QString id, QString url)
{
    // The click is logged only when openOrRaise returns true.
    if (!ClassPageWindows::openOrRaise(m_homeTestingWindow, this, &CoursePageLessonWindows::slot_openHomeTestingClosed,
            id, kHomeTestingTitle, url))
        return;
    ActionLog::instance()->actionClick(
        QStringLiteral("click_classrom_homeTesting"), QStringLiteral("classid:%1, :%2").arg(id, url));
}

void CoursePageLessonWindows::slot_openHomeTestingClosed(QString id)
{
    // The id is not needed, since one window serves all lessons.
    Q_UNUSED(id)
    ClassPageWindows::release(m_homeTestingWindow);
}
