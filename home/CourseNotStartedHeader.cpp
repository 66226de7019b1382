/*
 * Shows the header of the upcoming lessons and switches its label between the day and night look.
 */
#include "home/CourseNotStartedHeader.h"

#include "core/SignalQueueMgr.h"
#include "home/GlobalAppMgr.h"
#include "widgets/StyleSheetUtil.h"

#include "ui_CourseNotStartedHeader.h"

CourseNotStartedHeader::CourseNotStartedHeader(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CourseNotStartedHeader>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // The signal tells only of later switches, so the present state is applied once by hand.
    slot_onSwitchDayAndNight(GlobalAppMgr::instance()->isDayTime());
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_SwitchDayAndNight, this,
        &CourseNotStartedHeader::slot_onSwitchDayAndNight);
}

CourseNotStartedHeader::~CourseNotStartedHeader() = default;

void CourseNotStartedHeader::slot_onSwitchDayAndNight(bool isDay)
{
    // The property is the reverse of the argument: isDay false sets "night" to true.
    StyleSheetUtil::setLook(ui->labelUpcoming, "night", !isDay);
}
