// The lesson page windows (preview, replay, exercise, testing) a card or page keeps, one of each: an open one is
// raised rather than opened again, and its close reaches the owner only while the owner lives.
#pragma once

#include "widgets/WebWindowHooks.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace ClassPageWindows {

// Raises the kept window; false when there is none.
inline bool raise(QWidget *window)
{
    if (!window)
        return false;
    window->showNormal();
    window->raise();
    return true;
}

// Raises the kept window, or opens the page and keeps it in `window`; true when it opened the page.
// `media`: a page that may use the camera and microphone.
template<typename Owner>
bool openOrRaise(QPointer<QWidget> &window, Owner *owner, void (Owner::*onClosed)(QString), const QString &classId,
    const QString &title, const QString &url, bool media = false)
{
    if (raise(window))
        return false;
    QPointer<Owner> self(owner);
    const auto closed = [self, onClosed](const QString &id) {
        if (self)
            (self.data()->*onClosed)(id);
    };
    window = media ? WebWindowHooks::openMediaClassPage(classId, title, url, closed)
                   : WebWindowHooks::openClassPage(classId, title, url, closed);
    return true;
}

// Lets the kept window go once it has closed.
inline void release(QPointer<QWidget> &window)
{
    if (window)
        window->deleteLater();
    window = nullptr;
}

} // namespace ClassPageWindows
