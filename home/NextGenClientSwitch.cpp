/*
 * Takes a teacher to the next-generation classroom by one of two ways. One starts a local program
 * and knows the outcome at once; the other asks the server for an address and goes on in the reply
 * slots, which open the web page. Failures to start the program and failed requests end in the
 * same kind of box, with the details in the log.
 */
#include "home/NextGenClientSwitch.h"

#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/MaterialRecords.h"
#include "net/TeacherApis.h"
#include "platform/os/NextGenClientLocator.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/WebPageOpener.h"

#include <QDebug>

NextGenClientSwitch::NextGenClientSwitch(QObject *parent)
    : QObject(parent)
{ }

void NextGenClientSwitch::open(int platform, const QString &classId)
{
    if (platform == 1)
        startInstalledClient();
    else if (platform == 2)
        requestWakeUp(classId);
    else
        qInfo("teacher schedule: no next-generation platform %d", platform);
}

void NextGenClientSwitch::showOpenFailure(const QString &text)
{
    MessageBoxGate::about(nullptr, QStringLiteral("pelto "), text);
}

void NextGenClientSwitch::startInstalledClient()
{
    // The notice comes before the program is looked up, so it appears even when the start then
    // fails and a second box follows.
    MessageBoxGate::about(nullptr, QStringLiteral("pelto "), QStringLiteral("Please take classes in 2.0"));
    const QString path = NextGenClientLocator::programPath(NextGenClientLocator::installFolder());
    qInfo("tempstr: %s, appDir: %s", qUtf8Printable(path), qUtf8Printable(path));
    const QString failed = QStringLiteral("Failed to open the application, please open it manually.");
    // Only the installer's program is started, detached, so this window never waits for it.
    if (!NextGenClientLocator::isClientProgram(path)) {
        qCritical("teacher schedule: cocos 2.0 app is not exist, appDir:%s ", qUtf8Printable(path));
        showOpenFailure(failed);
        return;
    }
    // A program that passed the check can still fail to start, so this result is tested separately
    // and shows the same text.
    if (!NextGenClientLocator::start(path)) {
        qCritical("teacher schedule: call cocos 2.0 app failed!");
        showOpenFailure(failed);
        return;
    }
    qInfo("switch to cococs 2.0 started: %s", qUtf8Printable(path));
}

void NextGenClientSwitch::requestWakeUp(const QString &classText)
{
    bool ok = false;
    // toInt() also refuses numbers beyond the range of int, so such an id ends here like a text
    // with letters, and no request is sent.
    const int classId = classText.toInt(&ok);
    if (classText.isEmpty() || !ok) {
        qCritical("There is no class now.");
        return;
    }
    // A running request is left to answer; the new one replaces it as the stored one.
    m_wakeUpReply = TeacherApis::instance()->wakeUpH5(this, classId);
    // The reply deletes itself when done; m_wakeUpReply is a QPointer and turns null then instead
    // of dangling.
    m_wakeUpReply->setAutoDelete(true);
    connect(m_wakeUpReply, &EntityNetworkReplyHolder::signal_onSuccess, this, &NextGenClientSwitch::onWakeUpSuccess);
    connect(m_wakeUpReply, &EntityNetworkReplyHolder::signal_onFailure, this, &NextGenClientSwitch::onWakeUpFailure);
}

void NextGenClientSwitch::onWakeUpSuccess(const QString &response)
{
    WebUrlEntity page;
    // An answer that cannot be parsed is logged and opens neither a page nor a box.
    if (!parseWebUrlResponse(response, page)) {
        qCritical(" parse WakeUpH5Url failed!");
        return;
    }
    if (page.url.isEmpty())
        qCritical("The h5 url is empty!");
    if (WebPageOpener::open(page.url, "Pelto 2.0 web classroom"))
        qInfo("openUrl success.");
    else
        qCritical("openUrl failed!");
}

void NextGenClientSwitch::onWakeUpFailure(const BaseEntity &baseEntity)
{
    qCritical("slot_onH5WakeUpUrlFailure, error:%s", qUtf8Printable(baseEntity.toString()));
    showOpenFailure(QStringLiteral("Failed to open web page, please open it manually."));
}
