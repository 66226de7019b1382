// Notices a camera that sends no video for too long during a class, and sees it again afterwards.
#pragma once

#include <QObject>

#include <functional>

// GUI thread only.
class CameraNoFrame : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // ms since the epoch

    static constexpr int kDefaultBitrateCnt = 4;
    static constexpr int kDefaultNoBitrateIntervalSeconds = 60;

    explicit CameraNoFrame(QObject *parent = nullptr);
    void setClock(Clock clock) { m_now = std::move(clock); }

    void setClassBeginTime(const QString &seconds);
    // One local sent-bitrate report.
    void detectBitrate(int bitrate);

    bool shouldDetect() const { return m_bShouldDetect; }
    int bitrateCnt() const { return m_bitrateCnt; }
    int noBitrateIntervalSeconds() const { return m_noBitrateIntervalSeconds; }
    int state() const { return m_state; }

signals:
    void signal_detectNoBitrate();
    void signal_detectHaveBitrate();

public slots:
    void slot_onGetAllAppConfig();

private:
    Clock m_now;
    bool m_bShouldDetect = false;
    int m_bitrateCount = 0;
    qint64 m_noBitrateStartMs = 0;
    int m_bitrateCnt = kDefaultBitrateCnt;
    int m_noBitrateIntervalSeconds = kDefaultNoBitrateIntervalSeconds;
    int m_state = 0; // 0 watching for no bitrate, 1 reported
    unsigned int m_classBeginTime = 0;
};
