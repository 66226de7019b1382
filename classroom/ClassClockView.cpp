/*
 * Turns the session's clock signals into what the class window's labels, bar and teacher tile
 * show. It keeps no time of its own: the constructor connects the signals, and each one carries
 * the text or seconds to display. The count-down text and the course bar take turns, the first
 * shown until the class clock starts and the second from then on. The window picks the state
 * before class by calling one of the two public methods.
 */
#include "classroom/ClassClockView.h"

#include "classroom/ClassSession.h"
#include "classroom/ClassTimers.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "widgets/MessageBoxGate.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>

namespace {

const char kNearEndSheet[]
    = "QProgressBar {\n    border: 2px;\n   border-radius: 10px;\n   background-color: #797979;\n}\n"
      " QProgressBar::chunk {\nborder-radius:10px;\n   background-color: #00BEC8;\n}";

} // namespace

void ClassClockView::hideClassClock()
{
    m_widgets.courseBar->hide();
}

void ClassClockView::showClassLength()
{
    // The range is the class's length in seconds, so showProgress can pass its seconds to the bar
    // unscaled.
    m_widgets.courseBar->setRange(0, ClassSession::kClassSeconds);
    m_widgets.courseBar->setValue(0);
    // Whole minutes only: a length of 1500 seconds would show as 25:00.
    m_widgets.courseTiming->setText(QStringLiteral("%1:00").arg(ClassSession::kClassSeconds / 60));
    m_widgets.timeProgress->hide();
}

ClassClockView::ClassClockView(ClassSession &session, const Widgets &widgets)
    : m_widgets(widgets)
{
    connect(&session, &ClassSession::beijingClockChanged, widgets.beijingClock, &QLabel::setText);
    // The lambdas copy the struct of pointers, and this object as context ends the connections
    // with it. The widgets themselves have to live as long as this object does.
    connect(&session, &ClassSession::startCountdownChanged, this, [widgets](const QString &text) {
        widgets.timeProgress->setText(text);
        widgets.timeProgress->show();
        widgets.courseBar->hide();
        widgets.courseTiming->hide();
    });
    connect(&session, &ClassSession::classClockStarted, this, [widgets] {
        widgets.timeProgress->hide();
        widgets.courseBar->show();
        widgets.courseTiming->show();
    });
    connect(&session, &ClassSession::classProgressChanged, this, &ClassClockView::showProgress);
    connect(&session, &ClassSession::studentClassOver, this, [widgets] {
        widgets.timeProgress->setText(QStringLiteral("课程结束后，别忘记做出门闯关哦~"));
        widgets.timeProgress->setVisible(true);
    });
    connect(&session, &ClassSession::classFinishedNotice, this, &ClassClockView::showFinishedNotice);

    WidgetVideoItemList *tiles = widgets.tiles;
    // The teacher's tile is looked up at each signal instead of being kept, since there may be
    // none at that moment; the update is then dropped.
    connect(&session, &ClassSession::teacherCountdownChanged, this, [tiles](int seconds, bool shown) {
        if (WidgetVideoItem *teacher = tiles->getTeacherItem())
            teacher->setCountDown(seconds, shown);
    });
    connect(&session, &ClassSession::teacherCountdownTextChanged, this, [tiles](const QString &text) {
        if (WidgetVideoItem *teacher = tiles->getTeacherItem())
            teacher->setCountDownMsg(text);
    });
    connect(&session, &ClassSession::teacherAlert, this, [tiles](const QString &text) {
        if (WidgetVideoItem *teacher = tiles->getTeacherItem())
            teacher->setAlertMsg(text);
    });
}

void ClassClockView::showProgress(int seconds, bool nearEnd)
{
    // The flag makes the style change happen once, as parsing a style sheet again on every tick
    // would be wasted work. It is not reset, so the bar keeps this look for the rest of this
    // object's life.
    if (nearEnd && !m_nearEndShown) {
        m_widgets.courseBar->setStyleSheet(QLatin1String(kNearEndSheet));
        m_nearEndShown = true;
    }
    m_widgets.courseBar->setValue(seconds);
    m_widgets.courseTiming->setText(ClassTimers::remainingText(seconds));
}

void ClassClockView::showFinishedNotice()
{
    // Opened without a nested event loop: a close or kick-out while it shows cannot pull the window from
    // under a running tick. It has no parent, as the notice outlives the class window.
    auto *box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Pelto"),
        QStringLiteral("This class is finished, please exit and get ready for the next class."), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("classFinishedNotice"));
    // With no parent to delete it, the box has to free itself on closing.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Has to be set before show() to take effect. The box then blocks input to the program's other
    // windows while this call returns at once.
    box->setWindowModality(Qt::ApplicationModal);
    MessageBoxGate::dress(*box);
    box->show();
}
