// The network line chooser shown under the login card (a stand-in until the line tests are built).
#pragma once

#include <QWidget>

class NetLinkSetting : public QWidget
{
    Q_OBJECT
public:
    explicit NetLinkSetting(QWidget *parent = nullptr);

    bool isTestStarted() const { return m_testStarted; }

public slots:
    void slot_updateNetSignalStrength();

private:
    bool m_testStarted = false;
};
