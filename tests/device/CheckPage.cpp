/*
 * Drives either of two device check pages through child widgets looked up by object name, so one
 * test body can run on both. The constructor shows the page and answers its way to the wanted
 * step; later calls branch on m_wizard, which also decides the type m_page may be cast to.
 */
#include "tests/device/CheckPage.h"

#include "device/DeviceDetectingWidget.h"
#include "device/QDeviceDetectingWidget.h"
#include "widgets/QPeltoShadeWidget.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

namespace pelto::test {

namespace {

template<typename T> T *child(QWidget *parent, const char *name)
{
    // A missing name ends the test program through qFatal, so callers use the result without a
    // null check.
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

} // namespace

CheckPage::CheckPage(bool wizard, Step step)
    : m_wizard(wizard)
{
    if (wizard) {
        auto *shade = new QPeltoShadeWidget;
        m_window.reset(shade);
        m_page = new QDeviceDetectingWidget;
        // The shade now owns the page through Qt's parent link, so m_window deletes both; in the
        // other branch the page is itself the window.
        m_page->setParent(shade);
        shade->show();
        m_page->show();
    } else {
        m_page = new DeviceDetectingWidget;
        m_window.reset(m_page);
        m_page->show();
        child<QPushButton>(m_page, "pushButtonStart")->click();
    }
    // For Camera (2) both conditions hold, so the speaker is answered first and then the
    // microphone; for Speaker (0) neither runs.
    if (step >= Microphone)
        answerSpeaker(true);
    if (step >= Camera)
        answerMicrophone(true);
}

int CheckPage::step() const
{
    if (m_wizard)
        return static_cast<QDeviceDetectingWidget *>(m_page)->currentStep();
    // The teacher's inner pages 1 to 4 hold the speaker, microphone, camera and report.
    return child<QTabWidget>(m_page, "tabWidgetIn")->currentIndex() - 1;
}

const DeviceTestState &CheckPage::state() const
{
    if (m_wizard)
        return static_cast<QDeviceDetectingWidget *>(m_page)->state();
    return static_cast<DeviceDetectingWidget *>(m_page)->state();
}

void CheckPage::playTestSound() const
{
    // Emitting pressed() runs the slots connected to it even on a disabled button, whereas click()
    // does nothing on one.
    if (m_wizard)
        emit child<QPushButton>(m_page, "hearPlayButton")->pressed();
    else
        child<QPushButton>(m_page, "pushButtonPlayStart")->click();
}

bool CheckPage::showsPlaying() const
{
    const QString sheet = m_wizard ? child<QPushButton>(m_page, "hearPlayButton")->styleSheet()
                                   : child<QPushButton>(m_page, "pushButtonPlayStart")->styleSheet();
    return sheet.contains(m_wizard ? QStringLiteral("playPause.png") : QStringLiteral("SpeakerPause.png"));
}

QProgressBar *CheckPage::volumeBar() const
{
    return child<QProgressBar>(m_page, m_wizard ? "microProgressBar" : "progressBarSpeaker");
}

void CheckPage::answerSpeaker(bool yes) const
{
    if (m_wizard)
        emit child<QPushButton>(m_page, yes ? "hearOkPushButton" : "hearWarningPushButton")->pressed();
    else
        child<QPushButton>(m_page, yes ? "pushButtonPlayerOn" : "pushButtonPlayerOff")->click();
}

// On the teacher's page the object names with Speaker belong to the microphone step, those with
// Player to the speaker step.
void CheckPage::answerMicrophone(bool yes) const
{
    if (m_wizard)
        emit child<QPushButton>(m_page, yes ? "microOkButton" : "microWarningButton")->pressed();
    else
        child<QPushButton>(m_page, yes ? "pushButtonSpeakerOn" : "pushButtonSpeakerOff")->click();
}

QAbstractButton *CheckPage::recordButton() const
{
    return child<QPushButton>(m_page, m_wizard ? "microPlayButton" : "btnRecording");
}

void CheckPage::record() const
{
    if (m_wizard)
        emit child<QPushButton>(m_page, "microPlayButton")->pressed();
    else
        recordButton()->click();
}

// Calls the slot directly, so a test moves the countdown on without waiting for a timer.
void CheckPage::tick() const
{
    if (m_wizard)
        static_cast<QDeviceDetectingWidget *>(m_page)->slot_recording();
    else
        static_cast<DeviceDetectingWidget *>(m_page)->slot_recording();
}

} // namespace pelto::test
