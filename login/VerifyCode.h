// The picture verify code: fetched anew from the server onto the owner's button at every call.
#pragma once

#include <QString>

class NetWorkDownloadReplyHolder;
class QObject;
class QPushButton;

// The picture shown while the code loads and after a failed fetch.
inline const QString kVerifyCodeFallbackImage = QStringLiteral(":/image/login/refresh_code.png");

// Removes both cached copies, then downloads the picture over https into the image cache with the
// fallback on the button. The owner connects the returned holder's signal_onStart, signal_onSuccess
// and signal_onFailure to its three reply slots and keeps it as its latest fetch (an older one may
// still end in the same slots).
NetWorkDownloadReplyHolder *getVerifyCode(QObject *owner, QPushButton *target);

// The owner's reply slots share these: the downloaded picture or the fallback on the button.
void showVerifyCodeImage(QPushButton *target, const QString &filePath);
void showVerifyCodeFallback(QPushButton *target);
