// Process-wide singletons: created once on first use, initialised explicitly in the start order.
#pragma once

#include <QThread>

#include <atomic>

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

// One holder per managed type. The object lives from first use to process exit, or until
// destroy() is called in the shut-down order (which must happen before QApplication goes for
// objects that own Qt resources). Tests reset a singleton with destroy().
template<typename T> class Singleton
{
public:
    static T *instance()
    {
        callOnce(
            [] {
                static ExitGuard guard;
                s_instance.store(new T, std::memory_order_release);
            },
            s_flag);
        return s_instance.load(std::memory_order_acquire);
    }

    // The object, or nullptr when it has not been created (or was destroyed).
    static T *existing() { return s_instance.load(std::memory_order_acquire); }

    // Deletes the object; the next instance() makes a new one. Not safe against concurrent
    // instance() calls: call it from the thread that owns the start order.
    static void destroy()
    {
        T *old = s_instance.exchange(nullptr, std::memory_order_acq_rel);
        delete old;
        s_flag.store(0, std::memory_order_release);
    }

private:
    struct ExitGuard
    {
        ~ExitGuard() { delete s_instance.exchange(nullptr, std::memory_order_acq_rel); }
    };

    static inline std::atomic<int> s_flag {0};
    static inline std::atomic<T *> s_instance {nullptr};
};

// Gives a class the instance() accessor of its holder; constructors stay private.
#define PELTO_SINGLETON(Class)                                                                                         \
public:                                                                                                                \
    static Class *instance()                                                                                           \
    {                                                                                                                  \
        return Singleton<Class>::instance();                                                                           \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    friend class Singleton<Class>;
