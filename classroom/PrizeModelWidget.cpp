#include "classroom/PrizeModelWidget.h"

PrizeModelWidget::PrizeModelWidget(QWidget *parent)
    : AwardModePanel(parent)
{ }

PrizeModelWidget::~PrizeModelWidget() = default;
