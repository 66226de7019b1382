// The network line chooser under the login card: five lines with a signal icon each, measured by
// one probe per line; the chosen line holds for this program run only.
#pragma once

#include "device/NetworkingTestThread.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

namespace Ui {
class NetLinkSetting;
}

class QLabel;

class NetLinkSetting : public QWidget
{
    Q_OBJECT
public:
    explicit NetLinkSetting(QWidget *parent = nullptr);
    ~NetLinkSetting() override;

    bool isTestStarted() const { return m_testStarted; }
    NETLINK_TYPE chosenLine() const { return m_netLink; }

public slots:
    void on_radioButton_1_clicked();
    void on_radioButton_2_clicked();
    void on_radioButton_3_clicked();
    void on_radioButton_4_clicked();
    void on_radioButton_5_clicked();
    void slot_updateNetSignalStrength();
    void slot_currentNetworkDelay(NETLINK_TYPE _netLink, int signalNum);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    static constexpr int kLineCount = 5;

    void chooseLine(NETLINK_TYPE netLink);
    QLabel *signalLabel(int netLink) const;

    std::unique_ptr<Ui::NetLinkSetting> ui;
    NETLINK_TYPE m_netLink = NETLINK_MAIN;
    std::array<QPointer<NetworkingTestThread>, kLineCount> m_probes;
    bool m_testStarted = false;
};
