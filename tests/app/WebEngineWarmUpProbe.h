// What the web engine warm-up tests look at from outside the engine: whether its libraries are in the process,
// the windows it keeps off screen, its helper processes and a page's view (these programs do not link the web
// engine; the plugin brings it).
#pragma once

#include "app/WebEngineLoader.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>

namespace pelto::test {

inline bool webEngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt5WebEngineCore");
}

// The classes of the windows never shown on screen.
inline QStringList hiddenWindows()
{
    QStringList classes;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->testAttribute(Qt::WA_DontShowOnScreen))
            classes << QString::fromLatin1(window->metaObject()->className());
    }
    classes.sort();
    return classes;
}

inline QWidget *hiddenWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->testAttribute(Qt::WA_DontShowOnScreen))
            return window;
    }
    return nullptr;
}

// The helpers among pids that still run (a zombie the engine has not read the status of has ended).
inline QList<qint64> running(const QList<qint64> &pids)
{
    QList<qint64> left;
    for (qint64 pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z "))
            left << pid;
    }
    return left;
}

// The page's view, found by its signal.
inline QObject *pageView(QWidget *window)
{
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (child->metaObject()->indexOfSignal("loadFinished(bool)") >= 0)
            return child;
    }
    return nullptr;
}

// The lines logged by the freeze watchdog's note of the engine's start.
inline QString engineStartBegun()
{
    return QStringLiteral("known long work on the main thread: the web engine's start");
}

inline QString engineStartDone()
{
    return QStringLiteral("known long work on the main thread done: the web engine's start, ");
}

// The user's input, one every kInputEveryMs: far more often than the warm-up's moments alone need (1.5 s).
// kInputs of them outlast the plugin's mapping and the engine's start where nothing holds those back.
constexpr int kInputEveryMs = 100;
constexpr int kInputs = 25;

// Gives window kInputs inputs (give(window, i)), one every kInputEveryMs; false when the engine was loaded
// meanwhile.
inline bool inputLeavesTheEngineAlone(QWidget *window, const std::function<void(QWidget *, int)> &give)
{
    int given = 0;
    bool loaded = false;
    QTimer timer;
    timer.setInterval(kInputEveryMs);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        loaded = loaded || WebEngineLoader::isLoaded();
        give(window, given);
        if (++given == kInputs)
            timer.stop();
    });
    timer.start();
    return QTest::qWaitFor([&] { return given == kInputs; }, 30000) && !loaded && !WebEngineLoader::isLoaded();
}

} // namespace pelto::test
