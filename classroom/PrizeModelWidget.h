// The teacher's award mode (award giving arrives with the award-mode work; until then the shared panel).
#pragma once

#include "classroom/AwardModePanel.h"

class PrizeModelWidget : public AwardModePanel
{
    Q_OBJECT
public:
    explicit PrizeModelWidget(QWidget *parent = nullptr);
    ~PrizeModelWidget() override;
};
