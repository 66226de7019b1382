// The teacher's award mode: the award scene with the students' award tiles, the teacher's tile and the
// ranking list, and the gift bar from which the selected students get an award with one click.
#pragma once

#include "classroom/PrizeModel.h"
#include "net/BaseEntity.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class AwardPresentations;
class AwardScene;
class ClassWidgetSetting;
class ClassSession;
class EntityNetworkReplyHolder;
class ModelWidgetVideo;
class PrizeModelAnimation;
class QListWidgetItem;
class WidgetMoreGifts;
class WidgetVideoItem;

namespace Ui {
class PrizeModelWidget;
}

// The award record's answer: its envelope and the server's time of the record.
struct AwardRecordReply
{
    int errorCode = 0;
    QString errorMsg;
    QString time;
};

// Reads an answer of the award record call; false (with the critical line) when it is not JSON.
bool parseAwardRecordReply(const QString &json, AwardRecordReply &reply);

class PrizeModelWidget : public PrizeModel
{
    Q_OBJECT
public:
    static constexpr int kAwardRequestTimeoutMs = 15000;
    // A call that never reached the server is sent again at most this often.
    static constexpr int kAwardRequestRetries = 2;

    // The class's session sends the awards.
    explicit PrizeModelWidget(ClassSession &session, QWidget *parent = nullptr);
    ~PrizeModelWidget() override;

    void enterMode(WidgetVideoItemList *previousItems) override;

    // Giving an award to the selected students: a built-in kind by its id, or a gift by its name.
    void sendAward(const QString &awardId);
    void sendGiftAward(const QString &giftName);

    // Reads a gift folder into the gift files.
    void initGiftInfo();

    EntityNetworkReplyHolder *awardRequest() const;
    WidgetMoreGifts *moreGifts() const { return m_moreGifts; }

public slots:
    void slot_itemClicked(QListWidgetItem *item);
    void slot_setListWidgetState(QString _uid, bool flag);
    void slot_replySuccess(QString response);
    void slot_replyFailure(BaseEntity baseEntity);
    void on_pushButton_crown_clicked();
    void on_pushButton_medal_clicked();
    void on_pushButton_car_clicked();
    void on_pushButton_ball_clicked();
    void on_pushButton_flower_clicked();
    void on_pushButton_doll_clicked();
    void on_btnMoreGift_clicked();
    void slot_onReceiveGift(QString fileName, QString filePath);
    void slot_onCloseWidget();
    void slot_joinClassModel(QString uid);

protected:
    void CreateVideo(UserList *users) override;
    void refreshUserTile(const QString &uid) override;
    void setAwardType(const UserList &users) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // One award record call and the times it was sent.
    struct AwardRecordCall
    {
        QString sid;
        QString tid;
        QString awardId;
        QString classId;
        int attempt = 0;
    };

    void initWidgets();
    void updateGiftButtons();
    void addSelectableAwardTile(WidgetVideoItem *item);
    void addRankingRow(WidgetVideoItem *item);
    void selectByRow(QListWidgetItem *item, bool selected);
    void giveAward(const QString &awardText, bool gift);
    void requestSaveAwardRecord(const QStringList &uids, const QString &awardId);
    void startAwardRecordCall(const AwardRecordCall &call);
    void onAwardRecordFailure(AwardRecordCall call, const BaseEntity &failure, bool answered);
    void sendAwardMessage(const QStringList &uids, int awardId);
    void placeMoreGifts();
    void toggleMoreGifts();

    std::unique_ptr<Ui::PrizeModelWidget> ui;
    QPointer<EntityNetworkReplyHolder> m_awardRequest;
    ClassWidgetSetting *m_settingBar = nullptr;
    bool m_newAwardMode = false;
    bool m_oldAwardStudent = false;
    WidgetMoreGifts *m_moreGifts = nullptr; // a child
    bool m_moreGiftsOpen = false;
};
