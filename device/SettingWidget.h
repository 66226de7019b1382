// The settings window a main window opens from its settings button: current devices, the download
// folder, a network test (public host, API host, video engine) reported to the log service, and
// About with a manual version check.
#pragma once

#include "widgets/BaseMainWidget.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QThread>

#include <array>
#include <functional>
#include <memory>

namespace Ui {
class SettingWidget;
}

class QLabel;
class QMovie;
class QTimer;
class QUrl;

class SettingWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit SettingWidget(QWidget *parent = nullptr);
    ~SettingWidget() override;

    // Without a last-mile report within this time the video node shows "down".
    void setChannelTimeoutMs(int ms);
    int channelTimeoutMs() const;

    // The public host the local node probes: a built-in setting, in a develop build dev_config.ini.
    static QString publicHostName();

public slots:
    void slot_showCurrentDevices();
    void slot_on_no_new_version();
    void on_pushButtonDevice_clicked();
    void on_pushButtonFile_clicked();
    void on_pushButtonAbout_clicked();
    void on_btnNetworkTest_clicked();
    void on_pushButtonOpenFile_clicked();
    void on_pushButtonClear_clicked();
    void on_pushButtonDeviceDetecting_clicked();
    void on_closePushButton_clicked();
    void on_pushButtonChecChecUpgrade_clicked();
    void on_btnSpeedTest_clicked();
    void on_pushButtonChdir_clicked();
    void slot_onLocalServerName(QString ip);
    void slot_onLoginServerName(QString ip);
    void slot_onLocalNetworkQuality(int quality);
    void slot_onLoginNetworkQuality(int quality);
    void slot_onChannelNetworkQuality(int quality);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    enum Node
    {
        LocalNode,
        LoginNode,
        ChannelNode,
    };

    void checkPage(QWidget *button, int page);
    void lookupNode(Node node, const QString &host);
    void startSpeedTest(Node node, const QString &ip);
    void showNodeResult(Node node, int level);
    void onChannelTimeout();
    void sendQualityReport();
    QLabel *nodeLabel(Node node) const;

    std::unique_ptr<Ui::SettingWidget> ui;
    std::array<QMovie *, 3> m_loading {};
    QMap<int, QString> m_qualityIcons;
    QTimer *m_channelTimer;
    QList<QPointer<QThread>> m_speedThreads;
    int m_resultBits = 0;
    int m_ignoredChannelReports = 0;
    int m_localMs = -1;
    int m_loginMs = -1;
    int m_channelQuality = 0;
    bool m_testRunning = false;
    bool m_channelSubscribed = false;
};
