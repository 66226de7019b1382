#include "home/CourseCompleteHeader.h"

#include "core/SignalQueueMgr.h"
#include "home/GlobalAppMgr.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

namespace {

const char kDayTab[] = "font-size:26px;font-weight:500;color:#070707;";
const char kNightTab[] = "font-size:26px;font-weight:500;color:#FFE149;";
const char kDisabledTab[] = "font-size:26px;font-weight:500;color:#868686;";
const char kUnderline[] = "background-color: rgb(255, 221, 47);";

QLabel *tabLabel(QWidget *parent, const char *name, const QString &text, int x)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(x, 0, 81, 64);
    label->setMinimumHeight(64);
    label->setMaximumHeight(64);
    label->setStyleSheet(QLatin1String(kDayTab));
    return label;
}

QLabel *underline(QWidget *parent, const char *name, int x)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(x, 50, 87, 5);
    label->setStyleSheet(QLatin1String(kUnderline));
    return label;
}

} // namespace

CourseCompleteHeader::CourseCompleteHeader(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CourseCompleteHeader"));
    setWindowTitle(QStringLiteral("Form"));
    resize(443, 64);
    setMinimumHeight(64);
    setMaximumHeight(64);
    setStyleSheet(QStringLiteral("background-color:rgba(255,255,255,0);"));
    m_label = tabLabel(this, "label", tr("已上课"), 24);
    m_labMakeUpLesson = tabLabel(this, "labMakeUpLesson", tr("待补课"), 133);
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setGeometry(230, 20, 205, 28);
    m_frame->setMaximumSize(205, 28);
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setFrameShadow(QFrame::Raised);
    m_frame->setStyleSheet(QStringLiteral("border-image: url(:/image/class/misscourse.png);"));
    m_labSelect1 = underline(this, "labSelect1", 20);
    m_labSelect2 = underline(this, "labSelect2", 130);

    setAttribute(Qt::WA_TranslucentBackground);
    m_isDay = GlobalAppMgr::instance()->isDayTime();
    slot_onSwitchDayAndNight(m_isDay);
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_SwitchDayAndNight, this,
        &CourseCompleteHeader::slot_onSwitchDayAndNight);
    m_labSelect2->hide();
    m_label->installEventFilter(this);
    m_labMakeUpLesson->installEventFilter(this);
}

QString CourseCompleteHeader::tabStyle() const
{
    return QLatin1String(m_isDay ? kDayTab : kNightTab);
}

void CourseCompleteHeader::slot_onSwitchDayAndNight(bool value)
{
    m_isDay = value;
    m_label->setStyleSheet(tabStyle());
    m_labMakeUpLesson->setStyleSheet(m_labMakeUpLesson->isEnabled() ? tabStyle() : QLatin1String(kDisabledTab));
}

void CourseCompleteHeader::setState(int state)
{
    switch (state) {
    case 0:
        m_makeUpSelected = false;
        m_labSelect1->show();
        m_labSelect2->hide();
        break;
    case 1:
        m_makeUpSelected = true;
        m_labSelect1->hide();
        // A hidden make-up tab keeps its underline hidden until the tab is shown again.
        m_labSelect2->setVisible(!m_labMakeUpLesson->isHidden());
        break;
    case 2:
        m_labMakeUpLesson->setEnabled(false);
        m_labMakeUpLesson->setStyleSheet(QLatin1String(kDisabledTab));
        break;
    case 3:
        m_labMakeUpLesson->setEnabled(true);
        m_labMakeUpLesson->setStyleSheet(tabStyle());
        break;
    default:
        break;
    }
}

void CourseCompleteHeader::setMakeUpVisible(bool visible)
{
    m_frame->setVisible(visible);
    m_labMakeUpLesson->setVisible(visible);
    // Only the selected tab is underlined.
    m_labSelect2->setVisible(visible && m_makeUpSelected);
}

bool CourseCompleteHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_label) {
            emit signal_CourseHeaderClicked(0);
            return true;
        }
        if (watched == m_labMakeUpLesson && m_labMakeUpLesson->isEnabled()) {
            emit signal_CourseHeaderClicked(1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
