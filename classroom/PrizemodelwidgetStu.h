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
class ClassSession;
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
    // The teacher's award commands reach it through the class's session.
    explicit PrizemodelwidgetStu(ClassSession &session, QWidget *parent = nullptr);
    ~PrizemodelwidgetStu() override;

public slots:
    void slot_PrizePresentation(ImMsgInfo info, PrizeModelAwardControl protocol);
    void initGiftInfo();

protected:
    void CreateVideo(UserList *users) override;
    void refreshUserTile(const QString &uid) override;
    void setAwardType(const UserList &users) override;

private:
    // The class this client is in; an award naming another is not shown.
    QString currentClassId() const;

    std::unique_ptr<Ui::PrizemodelwidgetStu> ui;
};
