// The award mode as the classroom shows it until the role panels with award giving arrive: the
// animated scene with the teacher's tile and every student's award tile over it.
#pragma once

#include "classroom/PrizeModel.h"

#include <QHash>

class AwardScene;
class ModelWidgetVideo;
class QHBoxLayout;

class AwardModePanel : public PrizeModel
{
    Q_OBJECT
public:
    // sceneIntervalMs: the scene's step; tests pass their own.
    explicit AwardModePanel(QWidget *parent = nullptr, int sceneIntervalMs = 100);
    ~AwardModePanel() override;

    AwardScene *scene() const { return m_scene; }
    QWidget *sceneArea() const { return m_sceneArea; }
    ModelWidgetVideo *awardTile(const QString &uid) const { return m_awardTiles.value(uid); }
    int createCount() const { return m_createCount; }
    int refreshCount() const { return m_refreshCount; }

public slots:
    // One step of the scene: the upper half is repainted.
    void slot_updateScene();

protected:
    void CreateVideo(UserList *users) override;
    void refreshUserTile(const QString &uid) override;
    void setAwardType(const UserList &users) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AwardScene *m_scene = nullptr; // a child
    QWidget *m_sceneArea = nullptr;
    QHBoxLayout *m_tileRow = nullptr;
    QHash<QString, ModelWidgetVideo *> m_awardTiles;
    int m_createCount = 0;
    int m_refreshCount = 0;
};
