// The old lesson preview window ("学习资料"): the course overview, the teaching-material and class-material PDFs on
// preview boards, voice clips played in place and videos opened in player windows, up to five tabs on the left
// edge, each removed when its material is absent. While open it reports the tab on view to the log service every
// 10 seconds.
#pragma once

#include "media/PeltoVideoPlayer.h"
#include "media/ReviewMaterialWidget.h"
#include "net/OldPreviewMaterials.h"
#include "platform/media/SoundPlayer.h"
#include "widgets/BaseMainWidget.h"

#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class NetWorkDownloadReplyHolder;
class PreviewAudioItem;
class PreviewClipPlayer;
class PreviewVideoItem;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTimer;
class QVBoxLayout;
class StudyGuidWidget;
class WidgetWhiteBoard;

namespace Ui {
class StudentPreview;
}

class StudentPreview : public BaseMainWidget
{
    Q_OBJECT
public:
    // The kinds of the tabs, as the heartbeat reports them.
    enum TabKind : int
    {
        CourseOverviewKind = 3,
        TeachingMaterialKind = 4,
        VideoContentKind = 5,
        AudioContentKind = 6,
        ClassMaterialKind = 7
    };
    static constexpr int kHeartbeatIntervalMs = 10000;
    // Where fetched voice clips are kept, under the resource download folder.
    static const QString kVoiceFolder;

    explicit StudentPreview(QWidget *parent = nullptr);
    ~StudentPreview() override;

    // Fills the window; called once, right after construction. source 0 (the home page card) leaves closing to
    // the receiver of signalPreviewClosed; any other source closes the window itself.
    void setCourseInfo(const QString &classId, const OldPreviewMaterials &materials, int source);

    QString classId() const { return m_classId; }
    QString mid() const { return m_mid; }
    int source() const { return m_source; }
    const OldPreviewMaterials &materials() const { return m_materials; }
    // Object names of the tabs left, in the window's order.
    QStringList tabNames() const;
    int tabKind() const { return m_tabKind; }
    QTabWidget *tabWidget() const;
    QListWidget *courseList() const;
    QListWidget *audioList() const;
    QListWidget *videoList() const;
    WidgetWhiteBoard *teachingBoard() const { return m_teachingBoard; }
    WidgetWhiteBoard *classMaterialBoard() const { return m_classMaterialBoard; }
    PreviewClipPlayer *clipPlayer() const { return m_audioPlayer; }
    PreviewAudioItem *currentAudioItem() const { return m_currentAudioItem; }
    bool isAudioPlaying() const { return m_audioPlaying; }
    PreviewVideoItem *currentVideoItem() const { return m_currentVideoItem; }
    PeltoVideoPlayer *videoPlayer(const QString &url) const { return m_videoPlayers.value(url); }
    int videoPlayerCount() const { return m_videoPlayers.size(); }
    ReviewMaterialWidget *reviewWindow() const { return m_reviewWindow; }
    QTimer *heartbeatTimer() const { return m_heartbeatTimer; }
    // The heartbeat's data: {"cid","ua","prv_mtr":{"url","page"}}, compact.
    QString previewInfoJson(const QString &url, int page) const;

    // Tests: a shorter heartbeat for the windows made after the call (0 restores the default).
    static void setHeartbeatIntervalForTesting(int ms);

signals:
    void signalPreviewClosed(QString classId);

protected:
    void paintEvent(QPaintEvent *event) override;

public slots:
    void on_btnMin_clicked();
    void on_btnClose_clicked();
    void on_videoListWidget_itemClicked(QListWidgetItem *item);
    void on_audioListWidget_itemClicked(QListWidgetItem *item);
    void slot_onShowPageCount(int pageNum, int totalNum);
    void slot_onShowPageCountMaterial(int pageNum, int totalNum);
    void on_btn_pre_page_clicked();
    void on_btn_next_page_clicked();
    void on_tabWidget_currentChanged(int index);
    void slot_onPreviewClosed(QString url);
    void slot_onCompleteGuid(int index);
    void slot_onShowGuidForm();
    void slot_onStateChanged(platform::ISoundPlayer::State state);
    void on_btnEnlarge_clicked();
    void slot_onReviewWindowClosed();
    void slot_onPdfViewFormClosed();
    void slot_onLoggingTimeout();
    void on_btn_pre_page_4_clicked();
    void on_btn_next_page_4_clicked();
    void on_btnEnlarge_4_clicked();

private:
    void initTabs();
    WidgetWhiteBoard *makeBoard(QVBoxLayout *layout);
    void showVideoList();
    void showCourseOverview();
    void showLearningTips();
    void appendRow(QListWidget *list, QWidget *widget);
    void stopAudio();
    void playVoice(PreviewAudioItem *item);
    void playFile(const QString &filePath);
    void fetchVoice(const QString &voice);
    void onVoiceFetched(const QString &voice, const QString &filePath);
    void onVoiceFailed(const QString &voice, int errorCode);
    void openVideoPlayer(const QString &url);
    void showReviewMaterial(WidgetWhiteBoard *board);
    void checkGuideComplete();
    void writeEvent(int id, const QString &name, bool withSource) const;

    std::unique_ptr<Ui::StudentPreview> ui;
    // Loaded once: it is drawn at every repaint.
    QPixmap m_background;
    OldPreviewMaterials m_materials;
    bool m_audioPlaying = false;
    PreviewAudioItem *m_currentAudioItem = nullptr;
    PreviewVideoItem *m_currentVideoItem = nullptr;
    WidgetWhiteBoard *m_teachingBoard = nullptr;
    WidgetWhiteBoard *m_classMaterialBoard = nullptr;
    PreviewClipPlayer *m_audioPlayer = nullptr;
    int m_guideTextStep = 0;
    int m_guideHighlightStep = 0;
    QString m_mid;
    QString m_classId;
    int m_source = 0;
    QMap<QString, QPointer<PeltoVideoPlayer>> m_videoPlayers;
    QPointer<ReviewMaterialWidget> m_reviewWindow;
    QPointer<QWidget> m_pdfViewWindow;
    int m_tabKind = CourseOverviewKind;
    QTimer *m_heartbeatTimer = nullptr;
    // Voice clips being fetched, by the voice text of the answer; the item that waits to play one.
    QMap<QString, QPointer<NetWorkDownloadReplyHolder>> m_voiceDownloads;
    QPointer<PreviewAudioItem> m_waitingAudioItem;
};

// A window that deletes itself on close for a class's old preview answer, not shown yet; null, with a log line,
// when the answer holds no materials.
StudentPreview *newOldPreviewWindow(const QString &classId, int courseType, const QString &response);
