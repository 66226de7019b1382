// Notices a camera that sends no video for too long during a class, and sees it again afterwards.
#pragma once

#include "rtc/SignalLossWatch.h"

#include <QObject>

// GUI thread only.
class CameraNoFrame : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultBitrateCnt = 4;
    static constexpr int kDefaultNoBitrateIntervalSeconds = 60;

    explicit CameraNoFrame(QObject *parent = nullptr);

    void setClassBeginTime(const QString &seconds);
    // One local sent-bitrate report.
    void detectBitrate(int bitrate);

    bool shouldDetect() const { return m_watch.shouldDetect(); }
    int bitrateCnt() const { return m_watch.count(); }
    int noBitrateIntervalSeconds() const { return m_watch.intervalSeconds(); }
    int state() const { return m_watch.state(); }

signals:
    void signal_detectNoBitrate();
    void signal_detectHaveBitrate();

public slots:
    void slot_onGetAllAppConfig();

private:
    SignalLossWatch m_watch;
};
