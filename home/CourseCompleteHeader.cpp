/*
 * Runs a two-tab header whose tabs are plain labels. A left click is caught by the event filter
 * and only emitted as an index; the underline moves when setState is called with 0 or 1. The
 * selection is remembered apart from the make-up tab's visibility, so setState and
 * setMakeUpVisible may come in either order.
 */
#include "home/CourseCompleteHeader.h"

#include "core/SignalQueueMgr.h"
#include "home/GlobalAppMgr.h"
#include "ui_CourseCompleteHeader.h"
#include "widgets/StyleSheetUtil.h"

#include <QEvent>
#include <QMouseEvent>

CourseCompleteHeader::CourseCompleteHeader(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CourseCompleteHeader>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // Read once here, since the signal reports only later switches; "night" is the inverse of the
    // day flag.
    slot_onSwitchDayAndNight(GlobalAppMgr::instance()->isDayTime());
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_SwitchDayAndNight, this,
        &CourseCompleteHeader::slot_onSwitchDayAndNight);
    ui->labSelect2->hide();
    ui->labelCompleted->installEventFilter(this);
    ui->labMakeUpLesson->installEventFilter(this);
}

CourseCompleteHeader::~CourseCompleteHeader() = default;

void CourseCompleteHeader::slot_onSwitchDayAndNight(bool value)
{
    StyleSheetUtil::setLook(ui->labelCompleted, "night", !value);
    StyleSheetUtil::setLook(ui->labMakeUpLesson, "night", !value);
}

void CourseCompleteHeader::setState(int state)
{
    switch (state) {
    case 0:
        m_makeUpSelected = false;
        ui->labSelect1->show();
        ui->labSelect2->hide();
        break;
    case 1:
        // Remembered even while the tab is hidden: after setState(1), setMakeUpVisible(true)
        // brings the underline back with the tab. isHidden() is asked rather than isVisible(),
        // which is also false while the parent is not yet on screen.
        m_makeUpSelected = true;
        ui->labSelect1->hide();
        // A hidden make-up tab keeps its underline hidden until the tab is shown again.
        ui->labSelect2->setVisible(!ui->labMakeUpLesson->isHidden());
        break;
    case 2:
        // Greyed by the sheet while disabled.
        ui->labMakeUpLesson->setEnabled(false);
        break;
    case 3:
        ui->labMakeUpLesson->setEnabled(true);
        break;
    default:
        break;
    }
}

void CourseCompleteHeader::setMakeUpVisible(bool visible)
{
    ui->frameMakeUpNotice->setVisible(visible);
    ui->labMakeUpLesson->setVisible(visible);
    // Only the selected tab is underlined.
    ui->labSelect2->setVisible(visible && m_makeUpSelected);
}

bool CourseCompleteHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == ui->labelCompleted) {
            emit signal_CourseHeaderClicked(0);
            return true;
        }
        // An event filter sees presses on a disabled label too, so the enabled state must be
        // checked here or state 2 would still emit 1.
        if (watched == ui->labMakeUpLesson && ui->labMakeUpLesson->isEnabled()) {
            emit signal_CourseHeaderClicked(1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
