// Process-wide services: created once by their owner in the start order, reached through instance().
#pragma once

#include <QThread>

#include <atomic>
#include <type_traits>
#include <typeinfo>
#include <utility>

// Runs fn exactly once for the flag (0 not run, 1 running, 2 done); racing callers wait until
// the first one is done.
template<typename Fn> void callOnce(Fn &&fn, std::atomic<int> &flag)
{
    if (flag.load(std::memory_order_acquire) == 2)
        return;
    int expected = 0;
    if (flag.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        fn();
        flag.store(2, std::memory_order_release);
        return;
    }
    for (;;) {
        expected = 2;
        if (flag.compare_exchange_weak(expected, 2, std::memory_order_acq_rel))
            return;
        QThread::yieldCurrentThread();
    }
}

namespace singleton {

// What instance() does when the service has not been created (or was destroyed).
enum class OnMissing
{
    Abort, // the default, and the programs' normal run: a use before the start order made the service is a
           // bug; the message names it
    CreateAgain, // tests and benchmarks, and the programs' shut-down: a service reset by hand (or already
                 // released) comes back fresh at its next use
};
void setOnMissing(OnMissing mode);
OnMissing onMissing();
// Called with the readable type name on every miss before it is handled; tests record them.
using MissObserver = void (*)(const char *typeName);
void setMissObserver(MissObserver observer);
// Reports the miss; returns only when the mode lets the caller create the service again.
void reportMissing(const char *mangledTypeName);
// The readable name of a type from typeid().name().
const char *readableTypeName(const char *mangledTypeName);

template<typename T, typename = void> struct HasMakeInstance : std::false_type
{
};
template<typename T> struct HasMakeInstance<T, std::void_t<decltype(T::makeInstance())>> : std::true_type
{
};

} // namespace singleton

// One holder per managed type. The service owner (app/StartOrder) creates the object with create()
// and deletes it with destroy() in the shut-down order, before QApplication goes; whatever is still
// held at process exit is deleted then.
template<typename T> class Singleton
{
public:
    // The created object; never creates it (see singleton::OnMissing).
    static T *instance()
    {
        T *object = s_instance.load(std::memory_order_acquire);
        if (Q_LIKELY(object))
            return object;
        singleton::reportMissing(typeid(T).name());
        return create();
    }

    // The object, or nullptr when it has not been created (or was destroyed).
    static T *existing() { return s_instance.load(std::memory_order_acquire); }

    // Makes the object from the constructor arguments unless it exists; racing callers get the
    // same one and it is made once.
    template<typename... Args> static T *create(Args &&...args)
    {
        callOnce(
            [&] {
                static ExitGuard guard;
                s_instance.store(make(std::forward<Args>(args)...), std::memory_order_release);
            },
            s_flag);
        return s_instance.load(std::memory_order_acquire);
    }

    // Deletes the object. Not safe against concurrent instance() calls: call it from the thread
    // that owns the start order.
    static void destroy()
    {
        T *old = s_instance.exchange(nullptr, std::memory_order_acq_rel);
        delete old;
        s_flag.store(0, std::memory_order_release);
    }

private:
    template<typename... Args> static T *make(Args &&...args)
    {
        if constexpr (singleton::HasMakeInstance<T>::value)
            return T::makeInstance(std::forward<Args>(args)...);
        else
            return new T(std::forward<Args>(args)...);
    }

    struct ExitGuard
    {
        ~ExitGuard() { delete s_instance.exchange(nullptr, std::memory_order_acq_rel); }
    };

    static inline std::atomic<int> s_flag {0};
    static inline std::atomic<T *> s_instance {nullptr};
};

// Gives a class the instance() accessor of its holder and the factory the holder's create() uses;
// the constructor stays private. Only the service owner (and the test fixture) calls create().
#define PELTO_SINGLETON(Class)                                                                                         \
public:                                                                                                                \
    static Class *instance()                                                                                           \
    {                                                                                                                  \
        return Singleton<Class>::instance();                                                                           \
    }                                                                                                                  \
    template<typename... Args> static Class *makeInstance(Args &&...args)                                              \
    {                                                                                                                  \
        return new Class(std::forward<Args>(args)...);                                                                 \
    }                                                                                                                  \
                                                                                                                       \
private:
