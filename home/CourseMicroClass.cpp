#include "home/CourseMicroClass.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/EventRecord.h"
#include "core/JsonText.h"
#include "core/LogMask.h"
#include "core/Translatelanguage.h"
#include "home/CourseMainWidget.h"
#include "home/CourseScheduleLists.h"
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

namespace {

QString pelto()
{
    return Translatelanguage::instance()->translate(QStringLiteral("pelto"), 0);
}

} // namespace

CourseMicroClass::CourseMicroClass(CourseMainWidget *owner)
    : QObject(owner)
    , window(owner)
{ }

CourseMicroClass::~CourseMicroClass()
{
    const auto open = windows.values();
    windows.clear();
    for (const QPointer<MicroClassWidget> &w : open)
        delete w.data();
}

LoadingWidget *CourseMicroClass::loadingPanel() const
{
    return panel.data();
}

MicroClassWidget *CourseMicroClass::openWindow(const QString &classId) const
{
    return windows.value(classId).data();
}

int CourseMicroClass::source() const
{
    return window->scheduleLists()->isCompletedTabSelected() ? 1 : 2;
}

void CourseMicroClass::slot_clickedMicroClass(bool hasMicroClass, BookedCourseDetail courseInfo)
{
    if (!hasMicroClass) {
        MessageBoxGate::about(window, pelto(), kNoMicroClassText);
        return;
    }
    if (!idle)
        return;
    if (MicroClassWidget *open = windows.value(courseInfo.id)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    writeEnterEvent(courseInfo);
    clicked = courseInfo;
    slot_getMicroClassInfo();
}

void CourseMicroClass::writeEnterEvent(const BookedCourseDetail &lesson)
{
    EventRecord record(420, QStringLiteral("micro_class_enter"));
    record.id(QStringLiteral("room"), lesson.id);
    record.id(QStringLiteral("mid"), lesson.materials.mid);
    record.number(QStringLiteral("source"), source());
    record.write();
}

void CourseMicroClass::slot_getMicroClassInfo()
{
    idle = false;
    qInfo().noquote() << "slot_getMicroClassInfo classId:" << clicked.id;
    EventRecord(321, QStringLiteral("user_join_room_request")).text(QStringLiteral("room"), clicked.id).write();
    if (infoReply) {
        infoReply->disconnect(this);
        infoReply->abort();
    }
    infoReply
        = StudentApis::instance()->getMicroLesson(window, clicked.materials.mid, QStringLiteral("12"), appVersion());
    infoReply->setAutoDelete(true);
    connectReply(infoReply, this, &CourseMicroClass::slot_onStart_getMicroClassInfo,
        &CourseMicroClass::slot_onFinish_getMicroClassInfo, &CourseMicroClass::slot_onSuccess_getMicroClassInfo,
        &CourseMicroClass::slot_onFailure_getMicroClassInfo);
}

void CourseMicroClass::slot_onStart_getMicroClassInfo()
{
    if (!panel) {
        panel = new LoadingWidget(window);
        panel->setObjectName(QStringLiteral("widgetMicroClassLoading"));
        connect(panel, &LoadingWidget::signal_reload, this, &CourseMicroClass::slot_getMicroClassInfo);
    }
    qInfo("slot_onStart_getMicroClassInfo");
    panel->setGif(QStringLiteral(":/image/class/classLoading_greyBG.gif"));
    panel->setColors(
        QStringLiteral("#ffffff"), QStringLiteral(" rgb(70, 68, 68)"), QStringLiteral("rgba(70, 68, 68, 0)"));
    panel->resize(window->size());
    panel->setState(LoadingWidget::Loading);
}

void CourseMicroClass::slot_onFinish_getMicroClassInfo()
{
    qInfo("slot_onFinish_getMicroClassInfo finished.");
}

void CourseMicroClass::endPanel()
{
    if (!panel)
        return;
    panel->setState(LoadingWidget::HiddenToo);
    panel->deleteLater();
    panel = nullptr;
}

void CourseMicroClass::slot_onSuccess_getMicroClassInfo(QString response)
{
    QJsonParseError error {};
    const QJsonDocument document = parseJsonText(response.toUtf8(), &error);
    const bool readable = error.error == QJsonParseError::NoError && document.isObject();
    if (!readable) {
        qCritical("parse json error:%d, json:%s", int(error.error), qUtf8Printable(maskSecrets(response)));
        qCritical("from json to MicroClassInfoEntity failed");
    } else {
        qInfo().noquote() << "slot_onSuccess_getMicroClassInfo response: " << maskSecrets(response);
        info = MicroClassInfoEntity();
        parseMicroClassInfoResponse(document.object(), info);
    }
    if (!readable || info.video_list.isEmpty()) {
        endPanel();
        idle = true;
        return;
    }
    if (coverReply) {
        coverReply->disconnect(this);
        coverReply->abort(true);
    }
    coverReply = downloadImage(this, info.video_list.first().poster);
    connect(coverReply, &NetWorkDownloadReplyHolder::signal_onSuccess, this,
        &CourseMicroClass::slot_onSuccess_download_MicroVideoCover);
    connect(coverReply, &NetWorkDownloadReplyHolder::signal_onFailure, this,
        &CourseMicroClass::slot_onFailure_download_MicroVideoCover);
}

void CourseMicroClass::slot_onSuccess_download_MicroVideoCover(QString url, QString filePath)
{
    qInfo().noquote() << "preview: slot_onSuccess_download_MicroVideoCover: url: " << maskSecrets(url)
                      << ", filePath: " << filePath;
    endPanel();
    auto *micro = new MicroClassWidget;
    micro->setAttribute(Qt::WA_DeleteOnClose);
    micro->setSource(source());
    micro->setCourseDetail(clicked);
    windows.insert(clicked.id, micro);
    connect(micro, &MicroClassWidget::signal_microClassWidgetClosed, this, &CourseMicroClass::slot_microClassWClosed);
    micro->setMicroClassInfo(info);
    micro->setCoverImage(filePath);
    micro->show();
    idle = true;
}

void CourseMicroClass::slot_onFailure_download_MicroVideoCover(int errorCode)
{
    qCritical() << "MicroVideo: slot_onFailure_download_MicroVideoCover: errorCode: " << errorCode;
    idle = true;
    endPanel();
}

void CourseMicroClass::slot_onFailure_getMicroClassInfo(BaseEntity baseEntity)
{
    idle = true;
    qCritical().noquote() << QStringLiteral("slot_getMicroClassInfo failured, errCode:%1, errMsg:%2")
                                 .arg(baseEntity.errorCode)
                                 .arg(baseEntity.errorMsg);
    ActionLog::instance()->actionError(QStringLiteral("get_MicroClassInfo_failure"),
        QStringLiteral("{classid:%1,code:%2,errMsg:%3}")
            .arg(window->currentClassId())
            .arg(baseEntity.errorCode)
            .arg(baseEntity.errorMsg));
    endPanel();
    if (baseEntity.errorCode == kShownMessageCode)
        showPromptMessage(baseEntity.errorMsg, window, 2);
    else
        MessageBoxGate::about(window, pelto(), kEnterFailedText);
    qCritical().noquote() << QStringLiteral("getMicroClassInfo failured, errCode:%1, errMsg:%2")
                                 .arg(baseEntity.errorCode)
                                 .arg(baseEntity.errorMsg);
}

void CourseMicroClass::slot_microClassWClosed(BookedCourseDetail courseDetail)
{
    const auto found = windows.find(courseDetail.id);
    if (found != windows.end())
        windows.erase(found);
}
