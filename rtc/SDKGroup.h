// Owns the one media engine, creates it by kind and replaces it on an engine switch.
#pragma once

#include "rtc/ISDKEngine.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

namespace AVSDK {

class SDKGroup : public QObject
{
    Q_OBJECT
public:
    // Engines are made by kind through the factory their kind registered; a kind without one
    // leaves the group without an engine.
    using EngineFactory = std::function<ISDKEngine *(SDKCore kind)>;
    static void registerEngineFactory(SDKCore kind, EngineFactory factory);
    static void clearEngineFactories();

    static constexpr int kDefaultLeavePassMs = 100;
    static constexpr int kDefaultLeaveBoundMs = 5000;

    SDKGroup();
    ~SDKGroup() override;

    int init(const QString &configText);
    bool isInSwitch(int *out = nullptr) const;
    bool switchTo(int kind);

    ISDKEngine *engine() const { return m_engine; }
    QString configText() const { return m_configText; }
    // The kind of the current engine, 0 during a switch, -1 without an engine; safe from any thread.
    int currentKind() const { return m_currentKind.load(); }

    // A switch that must leave first waits for the own leave in passes of passMs, boundMs in all.
    void setLeaveWait(int passMs, int boundMs);
    int leavePassMs() const { return m_leavePassMs; }
    int leaveBoundMs() const { return m_leaveBoundMs; }

public slots:
    void slot_onSDKReleased(AVSDK::SDKCore type);
    void slot_onLeaveChannel();

private:
    void createEngine();
    ISDKEngine *makeEngine(SDKCore kind);
    void waitForOwnLeave(ISDKEngine *engine);

    bool m_inSwitch = false;
    int m_targetKind = 0;
    int m_timerId = 0; // a release time-out timer; no switch starts one
    ISDKEngine *m_engine = nullptr;
    QString m_configText;
    bool m_selfLeft = false;
    bool m_waitingForLeave = false;
    std::atomic<int> m_currentKind {-1};
    int m_leavePassMs = kDefaultLeavePassMs;
    int m_leaveBoundMs = kDefaultLeaveBoundMs;
    QMetaObject::Connection m_leaveConnection;
};

} // namespace AVSDK
