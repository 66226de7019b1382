// The micro-class window: a recorded lesson's material name, description and cover, and its first video in
// an embedded player that can fill the screen. Five minutes after play it reports the micro class as
// watched; closing writes the leave event.
#pragma once

#include "media/MicroClassVideoPlayerWidget.h"
#include "net/BookedCourseDetail.h"
#include "net/MaterialRecords.h"
#include "widgets/BaseMainWidget.h"

#include <QPointer>

class BaseEntity;
class EntityNetworkReplyHolder;
class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;

class MicroClassWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    static constexpr int kReportDelayMs = 300000;
    static constexpr int kLeaveEventId = 421;

    explicit MicroClassWidget(QWidget *parent = nullptr);
    ~MicroClassWidget() override;

    // The leave event's "source": 1 by default, 2 from the page that opens make-up lessons.
    void setSource(int source);
    int source() const { return m_source; }
    void setCourseDetail(const BookedCourseDetail &courseDetail);
    BookedCourseDetail courseDetail() const { return m_courseDetail; }
    void setMicroClassInfo(const MicroClassInfoEntity &info);
    MicroClassInfoEntity microClassInfo() const { return m_microClassInfo; }
    // Paints the picture file as the cover; a file that is no picture leaves the cover empty.
    void setCoverImage(const QString &path);
    bool hasCover() const { return m_hasCover; }
    // How long after play the watched report goes.
    void setReportDelay(int ms);

    MicroClassVideoPlayerWidget *playerWidget() const { return m_playerWidget; }
    QString currentVideoUrl() const { return m_currentVideoUrl; }
    QTimer *reportTimer() const { return m_reportTimer; }

signals:
    void signal_microClassWidgetClosed(BookedCourseDetail courseDetail);

public slots:
    void slot_roCoverMicroClass();
    void slot_normalMicroVideoClass();
    void slot_maxMicroVideoClass();
    void on_btnMin_clicked();
    void on_btnClosed_clicked();
    void on_btnPlayer_clicked();
    void slot_player_closed();
    void slot_dottingTimerout();
    void slot_onSuccess_saveMakeupEvent(QString response);
    void slot_onFailure_saveMakeupEvent(BaseEntity baseEntity);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildForm();
    void playMicroClassVideo(const QString &url);
    void createPlayer(const VideoMaterial &material);
    void placeFrame(const QRect &geometry);
    void recoverCover();

    MicroClassInfoEntity m_microClassInfo;
    BookedCourseDetail m_courseDetail;
    QPointer<MicroClassVideoPlayerWidget> m_playerWidget;
    QString m_currentVideoUrl;
    QPointer<EntityNetworkReplyHolder> m_makeUpReply;
    int m_source = 1;
    bool m_hasCover = false;
    QTimer *m_reportTimer = nullptr;

    QWidget *m_titleBar = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_nameRow = nullptr;
    QWidget *m_descriptionRow = nullptr;
    QWidget *m_coverArea = nullptr;
    QWidget *m_cover = nullptr;
    QLabel *m_name = nullptr;
    QTextEdit *m_description = nullptr;
};
