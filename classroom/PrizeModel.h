// The award mode of the class window: its own tiles, bound to the members' video on entry, following
// the channel's joins and leaves while shown, and unbound on exit. The role panels lay the tiles out.
#pragma once

#include "classroom/AwardPresentations.h"
#include "classroom/ClassCapabilities.h"
#include "classroom/ClassRole.h"
#include "classroom/WidgetClassMode.h"

#include <QList>
#include <QMap>

#include <memory>

class AwardScene;
class ClassSession;
class ModelWidgetVideo;
class PrizeModelAnimation;
class QLayout;
class UserList;
class WidgetVideoItem;
class WidgetVideoItemList;

class PrizeModel : public WidgetClassMode
{
    Q_OBJECT
public:
    // The role of the award window, whose capabilities it shows: the teacher picks tiles and sees the students'
    // ids. The class's session
    // gives the roster, the class and who is in the channel; it outlives the mode.
    PrizeModel(ClassRole role, ClassSession &session, QWidget *parent = nullptr);
    ~PrizeModel() override;

    void enterMode(WidgetVideoItemList *previousItems) override;
    void exitMode() override;
    void destoryMode() override;
    void switchUserVideo(const QString &uid, bool attach) override;

public slots:
    void slot_onChannelUserJoined(QString uid) override;
    void slot_onChannelUserLeaved(QString uid) override;

    // The scene's next frame over the upper half of the panel.
    void slot_updateScene();
    // The gift pictures of a folder (see AwardPresentations::readGiftFolder).
    void getAllFiles(const QString &dirPath);

public:
    WidgetVideoItemList *getVideoItemList() override;
    QString classId() const;

    AwardScene *scene() const { return m_scene; }
    QMap<QString, QString> giftFiles() const { return m_giftFiles; }
    QList<ModelWidgetVideo *> awardTiles() const { return m_awardTiles; }
    PrizeModelAnimation *presentation(const QString &uid) const;
    int presentationCount() const;

protected:
    // The session's roster of the class; nullptr before the class starts and once the roster goes.
    UserList *roster() const;
    // Whether the member is in the class's media channel, as its row in the session says.
    bool inChannel(const QString &uid) const;

    // Builds the tiles from the roster and places them.
    virtual void CreateVideo(UserList *users) = 0;
    // Brings one member's tile up to date from the roster.
    virtual void refreshUserTile(const QString &uid) = 0;
    // Chooses the award set from the members' award versions.
    virtual void setAwardType(const UserList &users) = 0;

    // The role panel's form: the area the scene and the award pictures are drawn over, and the tiles' layout.
    void setUpAwardArea(QWidget *area, QLayout *tileLayout, const AwardPresentations::Geometry &geometry);
    // A tile for the member's video in the award area, named by the member and showing the roster's count.
    ModelWidgetVideo *addAwardTile(WidgetVideoItem *item);
    bool showAwardAnimation(ModelWidgetVideo *tile, int kind, bool animated, bool even);
    bool showGiftAnimation(ModelWidgetVideo *tile, const QString &name, bool animated);
    void showLastAwards();

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Leaving award mode frees the scene's pictures.
    void hideEvent(QHideEvent *event) override;

    ClassSession &m_session;
    const ClassCapabilities m_capabilities;
    WidgetVideoItemList *m_videoItems = nullptr; // owned
    AwardScene *m_scene = nullptr; // a child
    QWidget *m_awardArea = nullptr; // a child of the form
    QLayout *m_tileLayout = nullptr;
    QList<ModelWidgetVideo *> m_awardTiles;
    std::unique_ptr<AwardPresentations> m_presentations;
    QMap<QString, QString> m_giftFiles;
};
