#include "classroom/PrizemodelwidgetStu.h"

PrizemodelwidgetStu::PrizemodelwidgetStu(QWidget *parent)
    : AwardModePanel(parent)
{ }

PrizemodelwidgetStu::~PrizemodelwidgetStu() = default;
