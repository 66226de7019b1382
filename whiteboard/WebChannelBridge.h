// The one object an H5 courseware page sees: the page calls its handlers through callHandler, and
// the bridge calls the page's own functions with classroom messages and the end of its audio clips.
#pragma once

#include "core/LogSummary.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class QWebEnginePage;

class WebChannelBridge : public QObject
{
    Q_OBJECT
public:
    explicit WebChannelBridge(QObject *parent = nullptr);

    // The page every script call runs in; not owned.
    void setPage(QWebEnginePage *webPage);
    // Builds the resource JSON the page asks for from the lesson file; returns the file's text
    // (empty when it cannot be read).
    QString loadLessonJson(const QString &path, const QString &materialId);
    bool isPageLoaded() const { return pageLoaded; }
    // Keeps the message back until the page has loaded its resources; a newer one replaces it.
    void cacheMessage(const QString &message);
    void sendMessage(const QString &message);

    // text as a JavaScript string literal: JSON-quoted, with every character that could end the
    // literal, the line or a script element escaped, so the page receives exactly text.
    static QString scriptStringLiteral(const QString &text);

signals:
    // The compact JSON of a page trigger's data, for the class.
    void signal_webPageTrigger(const QString &msg);
    // The page has loaded its resources (again at each report of the page).
    void signal_loadResourceFinished();

public slots:
    // The page's one entry; an unknown handler returns "" and does nothing.
    QString callHandler(const QString &func, const QVariant &varParam);
    // The engine reports the end of its clip in play.
    void onPlayFinised();

private:
    QString handleLoadJson(const QVariant &param);
    QString handleSignalCalled(const QVariant &param);
    QString handleResourceLoadFinished(const QVariant &param);
    QString handlePlayAudio(const QVariant &param);
    QString handleStopAudio(const QVariant &param);
    QString handleH5Log(const QVariant &param);
    // The line of a message handed to the page: bounded, and summarised in a flood.
    void logPageCall(const QString &message);
    // Runs function(text) in the page.
    void callPage(const char *function, const QString &text);
    // The clip's file when it lies inside the courseware folder; empty (with a warning) otherwise.
    static QString clipPathInside(const QString &path);
    void listenForClipEnd(bool listen);
    // Tells the page the clip in play ended.
    void endClip();

    QPointer<QWebEnginePage> page;
    bool pageLoaded = false;
    QString m_strResourceJson;
    QString lastCacheMessage;
    QString currentAudioId;
    quint64 m_clipSerial = 0; // one more with each clip started or ended
    bool m_clipEndCounts = false; // whether an end report now belongs to the clip in play
    QMap<QString, std::function<QString(const QVariant &)>> handlers;
    LogSummary m_pageLog {QStringLiteral("<H5> page calls")};
};
