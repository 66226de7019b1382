// The student's award mode: the award scene with the students' award tiles above the teacher's tile,
// presenting each award the class's teacher gives (message 405) on the awarded students' tiles.
#pragma once

#include "classroom/PrizeModel.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/PrizeModelAwardControl.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

class AwardPresentations;
class AwardScene;
class ModelWidgetVideo;
class PrizeModelAnimation;
class WidgetVideoItem;

namespace Ui {
class PrizemodelwidgetStu;
}

class PrizemodelwidgetStu : public PrizeModel
{
    Q_OBJECT
public:
    explicit PrizemodelwidgetStu(QWidget *parent = nullptr);
    ~PrizemodelwidgetStu() override;

    AwardScene *scene() const { return m_scene; }
    QMap<QString, QString> giftFiles() const { return m_giftFiles; }
    QList<ModelWidgetVideo *> studentTiles() const { return m_studentTiles; }
    PrizeModelAnimation *presentation(const QString &uid) const;
    int presentationCount() const;

public slots:
    void slot_PrizePresentation(ImMsgInfo info, PrizeModelAwardControl protocol);
    void slot_updateScene();
    void initGiftInfo();
    void getAllFiles(QString dirPath);

protected:
    void CreateVideo(UserList *users) override;
    void refreshUserTile(const QString &uid) override;
    void setAwardType(const UserList &users) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Leaving award mode frees the scene's pictures.
    void hideEvent(QHideEvent *event) override;

private:
    void addAwardTile(WidgetVideoItem *item);
    bool showAwardAnimation(ModelWidgetVideo *tile, int kind, bool animated, bool even);
    bool showGiftAnimation(ModelWidgetVideo *tile, const QString &name, bool animated);
    void showLastAwards();
    // The class this client is in; an award naming another is not shown.
    QString currentClassId() const;

    std::unique_ptr<Ui::PrizemodelwidgetStu> ui;
    AwardScene *m_scene = nullptr; // a child
    QList<ModelWidgetVideo *> m_studentTiles;
    std::unique_ptr<AwardPresentations> m_presentations;
    QMap<QString, QString> m_giftFiles;
};
