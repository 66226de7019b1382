/*
 * Lays out a title bar with an engine list above five command tabs, and relays engine choices as
 * signals. A pick in the list goes through on_comboSDKs_currentIndexChanged, which turns the name
 * into a kind, emits signal_SwitchSDK and logs to the engine tab. A switch reported from outside
 * goes through updateSDK, which moves the list without emitting, so it isn't sent out again as a
 * new choice.
 */
#include "classroom/MonitorPanel.h"

#include "classroom/WidgetReEnter.h"
#include "classroom/WidgetSendSysMsg.h"
#include "classroom/WidgetSetVideoProfile.h"
#include "classroom/WidgetSwitchDevice.h"
#include "classroom/WidgetSwitchSDKMsg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

MonitorPanel::MonitorPanel(QWidget *parent)
    : BaseMainWidget(parent)
{
    setObjectName(QStringLiteral("MonitorPanel"));
    setWindowTitle(tr("Monitor"));
    resize(640, 480);

    auto *title = new QLabel(tr("Monitor"), this);
    title->setObjectName(QStringLiteral("labelTitle"));
    m_comboSDKs = new QComboBox(this);
    m_comboSDKs->setObjectName(QStringLiteral("comboSDKs"));
    // Filling an empty combo box moves its index from -1 to 0 and emits currentIndexChanged; that
    // connection is made further down, so building the panel requests no switch.
    m_comboSDKs->addItems(WidgetSwitchSDKMsg::sdkNames());
    m_btnTopMost = new QPushButton(QStringLiteral("置顶"), this);
    m_btnTopMost->setObjectName(QStringLiteral("btnTopMost"));
    m_btnMin = new QPushButton(tr("Hide"), this);
    m_btnMin->setObjectName(QStringLiteral("btnMin"));

    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    m_reEnter = new WidgetReEnter(m_tabWidget);
    m_sysMsg = new WidgetSendSysMsg(m_tabWidget);
    m_videoProfile = new WidgetSetVideoProfile(m_tabWidget);
    m_switchDevice = new WidgetSwitchDevice(m_tabWidget);
    m_switchSdk = new WidgetSwitchSDKMsg(m_tabWidget);
    m_tabWidget->addTab(m_reEnter, tr("Re-enter"));
    m_tabWidget->addTab(m_sysMsg, tr("System message"));
    m_tabWidget->addTab(m_videoProfile, tr("Video profile"));
    m_tabWidget->addTab(m_switchDevice, tr("Devices"));
    m_tabWidget->addTab(m_switchSdk, tr("Engine"));

    auto *column = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    bar->addWidget(title);
    bar->addStretch();
    bar->addWidget(m_comboSDKs);
    bar->addWidget(m_btnTopMost);
    bar->addWidget(m_btnMin);
    column->addLayout(bar);
    column->addWidget(m_tabWidget);

    connect(m_tabWidget, &QTabWidget::currentChanged, this, &MonitorPanel::on_tabWidget_currentChanged);
    connect(m_btnTopMost, &QPushButton::clicked, this, &MonitorPanel::on_btnTopMost_clicked);
    connect(m_btnMin, &QPushButton::clicked, this, &MonitorPanel::on_btnMin_clicked);
    connect(m_comboSDKs, qOverload<int>(&QComboBox::currentIndexChanged), this,
        [this](int index) { on_comboSDKs_currentIndexChanged(m_comboSDKs->itemText(index)); });
    connect(m_switchSdk, &WidgetSwitchSDKMsg::signalOnSwitchRemoteTo, this, &MonitorPanel::onSwitchRemoteTo);
    connect(m_switchSdk, &WidgetSwitchSDKMsg::signal_switchMembersTo, this, &MonitorPanel::signal_switchMembersTo);
}

MonitorPanel::~MonitorPanel() = default;

void MonitorPanel::setUsers(UserList *roster, ClassSession &session)
{
    m_sysMsg->setUsers(roster, session);
    m_videoProfile->setUsers(roster, session);
    m_switchDevice->setUsers(roster, session);
    m_reEnter->setUsers(roster, session);
}

void MonitorPanel::selectSdkQuietly(const QString &name)
{
    // Holds back currentIndexChanged until this method returns; otherwise a list moved by code
    // would look like a user's pick and emit signal_SwitchSDK.
    const QSignalBlocker blocker(m_comboSDKs);
    m_comboSDKs->setCurrentText(name);
}

void MonitorPanel::updateSDK(int sdkType)
{
    const QString name = WidgetSwitchSDKMsg::sdkNameOf(sdkType);
    // A type for which sdkNameOf gives an empty name leaves the list as it is; the log line below
    // is still written.
    if (!name.isEmpty())
        selectSdkQuietly(name);
    m_switchSdk->appendLog(QStringLiteral("switch to ") + name + QStringLiteral(" because of others."));
}

void MonitorPanel::onSwitchSDKResult(int uid, int code)
{
    m_switchSdk->appendLog(QString::number(uid) + QStringLiteral(" switch ")
        + (code == 0 ? QStringLiteral("successfully") : QStringLiteral("unsuccessfully")));
}

void MonitorPanel::on_tabWidget_currentChanged(int index)
{
    Q_UNUSED(index)
}

void MonitorPanel::on_btnTopMost_clicked()
{
    // setWindowFlags hides a visible widget, so the panel has to be shown again at the end. The
    // button text names what the next click does: after pinning, it offers unpinning.
    hide();
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        m_btnTopMost->setText(QStringLiteral("置顶"));
        setWindowFlags(windowFlags() & ~Qt::WindowStaysOnTopHint);
    } else {
        m_btnTopMost->setText(QStringLiteral("不置顶"));
        setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    }
    show();
}

void MonitorPanel::on_btnMin_clicked()
{
    hide();
}

void MonitorPanel::on_comboSDKs_currentIndexChanged(const QString &arg1)
{
    const int kind = WidgetSwitchSDKMsg::sdkKindOf(arg1);
    // For kind 0 no switch is requested, though the log still records the pick.
    if (kind != 0)
        emit signal_SwitchSDK(kind);
    m_switchSdk->appendLog(QStringLiteral("self switch to ") + arg1);
}

void MonitorPanel::onSwitchRemoteTo(const QString &sdk)
{
    // The list moves silently first, then the handler runs by direct call. This gives one
    // signal_SwitchSDK for a name with a kind, even if the list already showed it and would have
    // emitted nothing by itself.
    selectSdkQuietly(sdk);
    on_comboSDKs_currentIndexChanged(sdk);
}
