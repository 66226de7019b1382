/*
 * Keeps one engine at a time and replaces it on switchTo: leave the class if joined, release the
 * old engine, build the new one, then replay what SdkMemory holds. m_inSwitch marks the gap, in
 * which SDKProxy refuses calls or caches a join. m_currentKind mirrors the state for other
 * threads, and the mutex guards only the factory table. init has to run first, as it stores the
 * configuration text each later engine gets.
 */
#include "rtc/SDKGroup.h"

#include "rtc/SDKEventsBus.h"
#include "rtc/SdkMemory.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

#include <map>

namespace AVSDK {

namespace {

// A function-local static is built on first use, so factories can register even during static
// initialization.
QMutex &factoryMutex()
{
    static QMutex mutex;
    return mutex;
}

std::map<SDKCore, SDKGroup::EngineFactory> &factories()
{
    static std::map<SDKCore, SDKGroup::EngineFactory> registered;
    return registered;
}

bool isEngineKind(int kind)
{
    return kind == 1 || kind == 4 || kind == 5;
}

} // namespace

void SDKGroup::registerEngineFactory(SDKCore kind, EngineFactory factory)
{
    QMutexLocker lock(&factoryMutex());
    factories()[kind] = std::move(factory);
}

void SDKGroup::clearEngineFactories()
{
    QMutexLocker lock(&factoryMutex());
    factories().clear();
}

SDKGroup::SDKGroup() = default;

SDKGroup::~SDKGroup()
{
    // At exit the vendor engine is torn down at once, on this thread.
    ISDKEngine *engine = m_engine;
    m_engine = nullptr;
    // Cleared before release, so events sent during the teardown no longer match the current kind.
    m_currentKind.store(-1);
    if (engine != nullptr)
        engine->release(true);
}

void SDKGroup::setLeaveWait(int passMs, int boundMs)
{
    // A pass lasts at least 1 ms. A bound of 0 still orders the leave but does not wait for it:
    // (0, -5) becomes 1 and 0.
    m_leavePassMs = passMs > 0 ? passMs : 1;
    m_leaveBoundMs = boundMs > 0 ? boundMs : 0;
}

ISDKEngine *SDKGroup::makeEngine(SDKCore kind)
{
    // The factory is copied under the lock and called outside it, so it may itself register
    // factories without blocking on this non-recursive mutex.
    EngineFactory factory;
    {
        QMutexLocker lock(&factoryMutex());
        auto it = factories().find(kind);
        if (it != factories().end())
            factory = it->second;
    }
    if (!factory) {
        qWarning().noquote() << QStringLiteral("no engine for sdk type:%1").arg(kind);
        return nullptr;
    }
    return factory(kind);
}

int SDKGroup::init(const QString &configText)
{
    m_configText = configText;
    // A repeated init does not connect the slot a second time.
    connect(SDKEventsBus::instance(), &SDKEventsBus::signal_onSDKReleased, this, &SDKGroup::slot_onSDKReleased,
        Qt::UniqueConnection);
    m_engine = makeEngine(1);
    if (m_engine == nullptr) {
        m_currentKind.store(-1);
        return -1;
    }
    m_currentKind.store(m_engine->getSdkType());
    return m_engine->init(m_configText);
}

bool SDKGroup::isInSwitch(int *out) const
{
    // During a switch the caller gets the kind to come, otherwise the current one, or -1 without
    // an engine.
    if (out != nullptr)
        *out = m_inSwitch ? m_targetKind : (m_engine != nullptr ? m_engine->getSdkType() : -1);
    return m_inSwitch;
}

bool SDKGroup::switchTo(int kind)
{
    // Kinds 2 and 3 would leave a running class without media: refused like any other non-kind.
    if (!isEngineKind(kind))
        return false;
    // A join cached for an earlier switch must not be replayed by this one. This also happens when
    // the same kind is then refused.
    SdkMemory::instance()->joinCache.clear();
    if (m_inSwitch || m_waitingForLeave) {
        // A switch ordered while another waits for its leave only changes what that one creates.
        qInfo() << "already in switch";
        // If a switch to 5 is waiting for its leave and 4 is ordered, the waiting call goes on and
        // creates 4.
        m_targetKind = kind;
        return true;
    }
    if (m_engine != nullptr) {
        if (kind == m_engine->getSdkType()) {
            qInfo() << "same sdk";
            return false;
        }
        m_targetKind = kind;
        ISDKEngine *old = m_engine;
        // The engine and its kind stay in place while waiting, because the bus would otherwise
        // filter out the very leave event awaited.
        if (old->isJoined())
            waitForOwnLeave(old);
        m_engine = nullptr;
        m_currentKind.store(0);
        old->release(false);
    } else {
        m_targetKind = kind;
    }
    m_inSwitch = true;
    m_currentKind.store(0);
    createEngine();
    return true;
}

void SDKGroup::waitForOwnLeave(ISDKEngine *engine)
{
    m_waitingForLeave = true;
    m_selfLeft = false;
    // Connected before leaveClass, as the engine may report the leave from inside that call.
    m_leaveConnection
        = connect(SDKEventsBus::instance(), &SDKEventsBus::signal_onSelfLeaved, this, &SDKGroup::slot_onLeaveChannel);
    engine->leaveClass();
    QElapsedTimer elapsed;
    elapsed.start();
    while (!m_selfLeft) {
        // Each pass runs a nested event loop, so queued callbacks are handled and switchTo can be
        // entered again. With 5000 and 100 ms, a pass starting at 4950 ms lasts only 50.
        const qint64 left = m_leaveBoundMs - elapsed.elapsed();
        if (left <= 0) {
            // A failed leave sends no leave event; the class must not hang on it.
            qWarning().noquote()
                << QStringLiteral("own leave not reported within %1 ms, releasing the engine").arg(m_leaveBoundMs);
            break;
        }
        QEventLoop pass;
        QTimer::singleShot(int(qMin<qint64>(left, m_leavePassMs)), &pass, &QEventLoop::quit);
        const auto quitOnLeave
            = connect(SDKEventsBus::instance(), &SDKEventsBus::signal_onSelfLeaved, &pass, &QEventLoop::quit);
        if (!m_selfLeft)
            pass.exec(QEventLoop::AllEvents);
        disconnect(quitOnLeave);
    }
    disconnect(m_leaveConnection);
    m_selfLeft = false;
    m_waitingForLeave = false;
}

void SDKGroup::slot_onLeaveChannel()
{
    disconnect(m_leaveConnection);
    m_selfLeft = true;
}

void SDKGroup::slot_onSDKReleased(AVSDK::SDKCore type)
{
    qInfo() << "sdk released:" << type;
    createEngine();
}

// Runs directly from switchTo and again when a release is reported; the m_inSwitch test makes the
// second call do nothing.
void SDKGroup::createEngine()
{
    if (!m_inSwitch)
        return;
    if (m_timerId > 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    SdkMemory &memory = *SdkMemory::instance();
    // The switch ends once the new object exists: calls made while it is built still see the switch.
    m_engine = makeEngine(m_targetKind);
    m_inSwitch = false;
    if (m_engine == nullptr) {
        // Without a factory for the kind the switch still ends: no engine, and the cached join is
        // dropped.
        m_currentKind.store(-1);
        memory.joinCache.clear();
        return;
    }
    m_currentKind.store(m_engine->getSdkType());
    m_engine->init(m_configText);
    if (memory.joinCache.valid) {
        // Copied first, so a change to the cache during joinClass cannot alter the arguments.
        const JoinCache join = memory.joinCache;
        m_engine->joinClass(join.classId, join.uid, join.localView, join.key);
    }
    if (!memory.agcEnabled)
        m_engine->disableAgoraMicphoneAgc();
    m_engine->setVideoProfile(memory.videoProfile);
    memory.joinCache.clear();
}

} // namespace AVSDK
