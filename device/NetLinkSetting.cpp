/*
 * Lets the user pick one of five network lines and shows a signal icon for each. A click goes
 * through chooseLine, which keeps the choice and hands it to setNetLinkType.
 * slot_updateNetSignalStrength starts a probe thread per line, and the reports return through
 * slot_currentNetworkDelay, which changes the icon. NETLINK_TYPE values double as indexes into the
 * buttons, labels and probes, so their orders must match. Closing the panel stops the probes and
 * allows a new start.
 */
#include "device/NetLinkSetting.h"

#include "ui_NetLinkSetting.h"

#include "core/ActionLog.h"
#include "core/Translatelanguage.h"
#include "net/ApiHost.h"

#include <QCloseEvent>
#include <QPalette>
#include <QtDebug>

namespace {

// Indexed by the signal number, strongest first, so it needs an entry for every value from 0 to
// kWorstSignal.
const char *const kSignalStyles[] = {
    "border-image: url(:/image/login/signalStrong.png)",
    "border-image: url(:/image/login/signalWeak.png)",
    "border-image: url(:/image/login/signalBad.png)",
};

} // namespace

NetLinkSetting::NetLinkSetting(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::NetLinkSetting>())
{
    // setupUi connects the on_radioButton_N_clicked slots by object name; renaming a button or a
    // slot breaks the link without a compile error.
    ui->setupUi(this);
    setObjectName(QStringLiteral("netLinkSetting"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    const int current = getNetLinkType();
    // A value outside the known lines falls back to NETLINK_MAIN, which keeps the index into the
    // buttons valid.
    m_netLink
        = (current >= NETLINK_REGION_1 && current <= NETLINK_FIXED_ADDRESS) ? NETLINK_TYPE(current) : NETLINK_MAIN;
    QRadioButton *const buttons[]
        = {ui->radioButton_1, ui->radioButton_2, ui->radioButton_3, ui->radioButton_4, ui->radioButton_5};
    // setChecked emits no clicked signal, so showing the current line does not run chooseLine.
    buttons[m_netLink]->setChecked(true);

    QPalette background = palette();
    background.setColor(QPalette::All, QPalette::Window, Qt::white);
    setPalette(background);
    setAutoFillBackground(true);

    ui->labelTitle->setText(Translatelanguage::instance()->translate(QStringLiteral("selNetlink"), 0));
}

// Defaulted here because the unique_ptr needs the complete Ui type to delete it.
NetLinkSetting::~NetLinkSetting() = default;

void NetLinkSetting::on_radioButton_1_clicked()
{
    chooseLine(NETLINK_MAIN);
}

void NetLinkSetting::on_radioButton_2_clicked()
{
    chooseLine(NETLINK_REGION_1);
}

void NetLinkSetting::on_radioButton_3_clicked()
{
    chooseLine(NETLINK_REGION_2);
}

void NetLinkSetting::on_radioButton_4_clicked()
{
    chooseLine(NETLINK_REGION_3);
}

void NetLinkSetting::on_radioButton_5_clicked()
{
    chooseLine(NETLINK_FIXED_ADDRESS);
}

void NetLinkSetting::chooseLine(NETLINK_TYPE netLink)
{
    m_netLink = netLink;
    setNetLinkType(netLink);
    ActionLog::instance()->actionNormal(
        QStringLiteral("current_choose_networking_link"), QStringLiteral("{URL:%1}").arg(getUrl(QString(), true)));
}

void NetLinkSetting::slot_updateNetSignalStrength()
{
    // Probes already running keep their place: a second start would only duplicate them.
    if (m_testStarted) {
        qInfo("slot_updateNetSignalStrength: probes already running");
        return;
    }
    for (int line = 0; line < kLineCount; ++line) {
        if (m_probes[line]) // a finished probe of an earlier opening
            m_probes[line]->deleteLater();
        auto *probe = new NetworkingTestThread(NETLINK_TYPE(line), this);
        m_probes[line] = probe;
        connect(
            probe, &NetworkingTestThread::signal_currentNetworkDelay, this, &NetLinkSetting::slot_currentNetworkDelay);
        probe->start(QThread::InheritPriority);
    }
    // Stays set after the probes have reported; closeEvent clears it, so the lines are measured
    // once per opening.
    m_testStarted = true;
}

QLabel *NetLinkSetting::signalLabel(int netLink) const
{
    QLabel *const labels[kLineCount]
        = {ui->labelSignal_1, ui->labelSignal_2, ui->labelSignal_3, ui->labelSignal_4, ui->labelSignal_5};
    return (netLink >= 0 && netLink < kLineCount) ? labels[netLink] : nullptr;
}

void NetLinkSetting::slot_currentNetworkDelay(NETLINK_TYPE _netLink, int signalNum)
{
    qInfo().noquote() << "slot_currentNetworkDelay_netLink:" << int(_netLink) << "signalNum:" << signalNum;
    // The logged delay is the signal number times the step width, so it is a multiple of
    // kSignalStepMs and not the exact time measured.
    ActionLog::instance()->actionNormal(QStringLiteral("current_networking_link"),
        QStringLiteral("{URL:%1, delay:%2ms}")
            .arg(getApiBaseUrlForNetLink(_netLink))
            .arg(signalNum * NetworkingTestThread::kSignalStepMs));
    QLabel *label = signalLabel(_netLink);
    // Guards the index into kSignalStyles: a value out of range is logged above but leaves the
    // icon as it was.
    if (!label || signalNum < 0 || signalNum > NetworkingTestThread::kWorstSignal)
        return;
    label->setStyleSheet(QLatin1String(kSignalStyles[signalNum]));
}

void NetLinkSetting::closeEvent(QCloseEvent *event)
{
    // A closed panel measures nothing more: requests in flight end, the probe threads stop.
    for (QPointer<NetworkingTestThread> &probe : m_probes) {
        // The pointer is null if no probe was started or it has been deleted. quit only asks the
        // thread's event loop to end; nothing here waits for it.
        if (probe) {
            probe->abortRequest();
            probe->quit();
        }
    }
    m_testStarted = false;
    QWidget::closeEvent(event);
}
