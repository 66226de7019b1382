// The picture verify code: fetched anew from the server onto the owner's button at every call.
#pragma once

#include "net/NetWorkDownloadReplyHolder.h"

#include <QObject>
#include <QString>

class QPushButton;

// The picture shown while the code loads and after a failed fetch.
inline const QString kVerifyCodeFallbackImage = QStringLiteral(":/image/login/refresh_code.png");

// Removes both cached copies, then downloads the picture over https into the image cache with the
// fallback on the button. The owner connects the returned holder's signal_onStart, signal_onSuccess
// and signal_onFailure to its three reply slots and keeps it as its latest fetch (an older one may
// still end in the same slots).
NetWorkDownloadReplyHolder *getVerifyCode(QObject *owner, QPushButton *target);

// Routes a fetch's start, success (with the picture's file) and failure to the owner's reply slots.
template<typename Owner>
void watchVerifyCode(NetWorkDownloadReplyHolder *holder, Owner *owner, void (Owner::*onStart)(),
    void (Owner::*onSuccess)(const QString &), void (Owner::*onFailure)(int))
{
    QObject::connect(holder, &NetWorkDownloadReplyHolder::signal_onStart, owner, onStart);
    QObject::connect(holder, &NetWorkDownloadReplyHolder::signal_onSuccess, owner,
        [owner, onSuccess](const QString &, const QString &filePath) { (owner->*onSuccess)(filePath); });
    QObject::connect(holder, &NetWorkDownloadReplyHolder::signal_onFailure, owner, onFailure);
}

// The owner's reply slots share these: the downloaded picture or the fallback on the button.
void showVerifyCodeImage(QPushButton *target, const QString &filePath);
void showVerifyCodeFallback(QPushButton *target);
