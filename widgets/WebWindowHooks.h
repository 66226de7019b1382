// Opens the in-client web windows from code that does not link the web engine: the program installs the
// openers of the web window library, tests install their own.
#pragma once

#include "widgets/MinorTypeEnum.h"

#include <QString>

#include <functional>

class QWidget;

class WebWindowHooks
{
public:
    using ContentClosed = std::function<void(MinorTypeEnum type, const QString &url)>;
    using PageClosed = std::function<void(const QString &classId)>;
    // A new top-level content window of the entry: deleted on close, titled, loading url and shown;
    // onClosed runs with the entry and its address when it closes.
    using ContentOpener = std::function<QWidget *(
        MinorTypeEnum type, const QString &title, const QString &url, const ContentClosed &onClosed)>;
    // A new top-level page window of a class, without camera or microphone; the same contract, onClosed
    // gets the class id.
    using PageOpener = std::function<QWidget *(
        const QString &classId, const QString &title, const QString &url, const PageClosed &onClosed)>;

    // An empty opener removes the installed one. An opener may install another one while it runs.
    static void setContentOpener(ContentOpener opener);
    static void setPageOpener(PageOpener opener);
    // The same for a page window that may use the camera and microphone (an exercise that records).
    static void setMediaPageOpener(PageOpener opener);

    // Null, with a warning, when nothing is installed.
    static QWidget *openContentPage(
        MinorTypeEnum type, const QString &title, const QString &url, const ContentClosed &onClosed);
    static QWidget *openClassPage(
        const QString &classId, const QString &title, const QString &url, const PageClosed &onClosed);
    static QWidget *openMediaClassPage(
        const QString &classId, const QString &title, const QString &url, const PageClosed &onClosed);
};
