// What both media engines do alike: the bus events, action lines and records of a join, of members
// coming and going and of a lost connection, and the per-member reports their vendors' callbacks bring.
#pragma once

#include "rtc/ISDKEngine.h"

#include <QObject>
#include <QString>

#include <atomic>

// GUI thread. The vendors' callbacks reach the slots by a queued call by name.
class SDKEngineBase : public QObject, public ISDKEngine
{
    Q_OBJECT
public:
    // The error code a lost connection is reported with.
    static constexpr int kConnectionLostError = 10000;

    int getSdkType() override { return m_kind; }
    bool isAvailable() override { return true; }
    int enableLocalVideoDataSend(bool enable) override;
    // Set by an asynchronous release: queued slots then do nothing.
    bool isReleased() const { return m_released.load(); }

public slots:
    void slot_onUserVolume(int uid, int volume);
    void slot_onTotalVolume(int volume);
    void slot_onUserNetworkQuality(int uid, int txQuality, int rxQuality);
    void slot_onUserMuteVideo(int uid, bool mute);
    void slot_onVideoFrame() { }

protected:
    SDKEngineBase(AVSDK::SDKCore kind, QObject *parent);

    AVSDK::SDKCore kind() const { return m_kind; }
    void markReleased() { m_released.store(true); }
    static int ownUserId();

    // The own join of channel as uid: the bus hears it and that the network is back; record eventName.
    void reportSelfJoined(const QString &channel, int uid, const QString &eventName);
    void reportNetworkBack();
    void reportUserJoined(int uid, const QString &eventName, const QString &room);
    void reportUserLeft(int uid, int reason, const QString &eventName, const QString &room);
    // The connection is gone: the bus hears it, and the error (errorKind, text).
    void reportConnectionLost(int errorKind, const QString &text);

private:
    const AVSDK::SDKCore m_kind;
    std::atomic<bool> m_released {false};
};
