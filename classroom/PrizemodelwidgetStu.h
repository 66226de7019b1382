// The student's award mode (award showing arrives with the award-mode work; until then the shared panel).
#pragma once

#include "classroom/AwardModePanel.h"

class PrizemodelwidgetStu : public AwardModePanel
{
    Q_OBJECT
public:
    explicit PrizemodelwidgetStu(QWidget *parent = nullptr);
    ~PrizemodelwidgetStu() override;
};
