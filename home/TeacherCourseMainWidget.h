// The teacher's main window: the day-grouped class list, the selected class's details in local and
// Beijing time, its student cards, Start Class and the refresh, material downloads, the switch to the
// next-generation client, helpdesk news and the class's web links.
#pragma once

#include "home/BaseCourseMainWidget.h"
#include "home/TeacherStartupAnswers.h"
#include "net/DownloadResourceMgr.h"
#include "net/TeacherRecords.h"

#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

namespace Ui {
class TeacherCourseMainWidget;
}
class BaseEntity;
class EntityNetworkReplyHolder;
class LoadingWidget;
class NextGenClientSwitch;
class TeacherMaterialDownloads;
class WidgetAlertMsg;
class QFrame;
class QListWidgetItem;
class QTimer;
class QUrl;

class TeacherCourseMainWidget : public BaseCourseMainWidget
{
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 120000;
    // The list and details requests carry no time-out of their own; a hung server would leave the
    // loading pane spinning.
    static constexpr int kRequestTimeoutMs = 15000;
    static constexpr int kNotFoundCode = 404;
    static constexpr int kReloginCode = 401;

    using ZeroTimestamp = std::function<uint()>;

    explicit TeacherCourseMainWidget(Hooks hooks, QWidget *parent = nullptr);
    ~TeacherCourseMainWidget() override;

    void loadClassDetails(int classId);
    void buildClassList(const QVector<TeacherClassDetails> &days);
    QListWidgetItem *createClassItem(const TeacherClassDetail &detail, bool empty);
    void showClassDetails(const TeacherCourse &course);
    void upStudentListWidget(const TeacherCourse &course);
    void showNoClass();

    // The page of an outside meeting: the configured host, "/j/" and the id; empty unless the id is
    // digits only and the host an https address.
    static QUrl meetingUrl(const QString &host, const QString &meetingId);

    LoadingWidget *classLoading() const { return classLoadingWidget; }
    QTimer *refreshTimer() const { return m_refreshTimer; }
    TeacherCourse currentCourse() const { return m_currentCourse; }
    QString selectedClassId() const { return m_selectedClassId; }
    TeacherMaterialDownloads *downloads() const { return m_downloads; }
    int versionType() const { return m_versionType; }
    int platformType() const { return m_platformType; }
    uint latestHelpdeskTime() const { return m_latestHelpdeskTime; }
    WidgetAlertMsg *helpdeskPanel() const { return m_alertPanel; }
    // The settings group of the user's helpdesk state.
    static QString helpdeskGroup();

    // Tests: today's midnight and the request time-out.
    static void setZeroTimestamp(ZeroTimestamp source);
    static void setRequestTimeoutMs(int ms);

public slots:
    void slot_on_cover_clicked();
    void on_closePushButton_clicked();
    void slot_goTo_memberCenter();
    void slot_onFailure_getTeacherCourseList(BaseEntity baseEntity);
    void slot_onSuccess_getTeacherCourseList(QString response);
    void slot_onFailure_getCourseDetailsList(BaseEntity baseEntity);
    void slot_onSuccess_getCourseDetailsList(QString response);
    void slot_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void on_pushButtonJoinClass_clicked();
    void on_pushButtonUpClass_clicked();
    void on_pushButtonMin_clicked();
    // true shows the loading pane, false refreshes silently.
    void loadClassList(bool flag);
    void on_btnSetting_clicked();
    void timerUpdataClassList();
    void on_pushButtonHelp_clicked();
    void slot_onPreAppconfigGetted();
    void on_btnUserHead_clicked();
    void slot_giveHintForUser();

    // Material downloads.
    void on_btnClassDownload_clicked();
    void on_btnClassDownloadAll_clicked();
    void slot_on_stop_download_resource();
    void slot_stopResDownload();
    void slot_stopAllResDownload();

    // The next-generation client.
    void on_btnToPelto2_clicked();

    // Helpdesk and web links.
    void requestLatestHelpdeskMsg();
    void onHelpdeskMsgListSuccess(QString response);
    void slot_onFailure_getHelpdeskMsgList(BaseEntity baseEntity);
    void on_btnAlert_clicked();
    void getMemoUrl(const QString &classId, const QString &type);
    void on_pushButtonMemo_clicked();
    void on_pushButtonMeterial_clicked();
    void slot_onSuccess_getMemoUrl(QString response);
    void slot_onFailure_getMemoUrl(BaseEntity baseEntity);

protected:
    void askToClose() override { on_closePushButton_clicked(); }
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setLinesVisible(bool visible);
    void placeLowerLine();
    void failMeeting(const char *why);
    void restartRefreshTimer();
    // Arms the window's request time-out (list, details, helpdesk and link requests).
    static void armTimeout(EntityNetworkReplyHolder *reply);
    // A list or details request runs: the loading panel when the list load asked for it.
    void showRequestRunning();
    // Holds the reply in place of the one held, connects its answer and arms the time-out.
    template<typename Success, typename Failure>
    void sendRequest(QPointer<EntityNetworkReplyHolder> &held, EntityNetworkReplyHolder *reply, Success onSuccess,
        Failure onFailure);
    static uint zeroTimestamp();

    void initResourceDownload();
    void applyCourseVersion(const TeacherCourse &course);
    void refreshAllDownloadStatus();
    void refreshClassDownloadStatus(const TeacherCourse &course);
    void placeHelpdeskPanel();

    std::unique_ptr<Ui::TeacherCourseMainWidget> ui;
    QPointer<EntityNetworkReplyHolder> m_listReply;
    QPointer<EntityNetworkReplyHolder> m_detailsReply;
    QPointer<EntityNetworkReplyHolder> m_memberCenterReply;
    QPointer<EntityNetworkReplyHolder> m_helpdeskReply;
    QPointer<EntityNetworkReplyHolder> m_linkReply;
    // The button whose page the link request fetches, named when it does not open.
    const char *m_linkName = "Memo";
    TeacherStartupAnswers::Requests m_startupRequests;
    TeacherMaterialDownloads *m_downloads = nullptr;
    NextGenClientSwitch *m_nextGen = nullptr;
    WidgetAlertMsg *m_alertPanel = nullptr;
    uint m_latestHelpdeskTime = 0;
    LoadingWidget *classLoadingWidget = nullptr;
    QTimer *m_refreshTimer = nullptr;
    ResourceFileList m_currentFiles;
    ResourceFileList m_allFiles;
    TeacherCourse m_currentCourse;
    int m_meetingTool = -1;
    QString m_meetingId;
    QFrame *m_upperLine = nullptr;
    QFrame *m_lowerLine = nullptr;
    QString m_selectedClassId;
    int m_selectedBeginTime = 0;
    int m_platformType = 0;
    int m_versionType = 1;
    bool m_showLoading = false;
};
