#include "home/CourseNotStartedHeader.h"

#include "core/SignalQueueMgr.h"
#include "home/GlobalAppMgr.h"

#include <QLabel>
#include <QVBoxLayout>

CourseNotStartedHeader::CourseNotStartedHeader(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CourseNotStartedHeader"));
    setWindowTitle(QStringLiteral("Form"));
    resize(400, 64);
    setMinimumHeight(64);
    setMaximumHeight(64);
    setStyleSheet(QStringLiteral("background-color:rgba(255,255,255,0);"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(24, 0, 0, 0);
    m_label = new QLabel(tr("待上课"), this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setMinimumHeight(64);
    m_label->setMaximumHeight(64);
    m_label->setStyleSheet(QStringLiteral("font-size:36px;font-weight:500;color:#070707;"));
    layout->addWidget(m_label);

    setAttribute(Qt::WA_TranslucentBackground);
    m_isDay = GlobalAppMgr::instance()->isDayTime();
    slot_onSwitchDayAndNight(m_isDay);
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_SwitchDayAndNight, this,
        &CourseNotStartedHeader::slot_onSwitchDayAndNight);
}

void CourseNotStartedHeader::slot_onSwitchDayAndNight(bool isDay)
{
    m_label->setStyleSheet(isDay ? QStringLiteral("font-size:36px;font-weight:500;color:#070707;")
                                 : QStringLiteral("font-size:36px;font-weight:500;color:#FFE149;"));
}
