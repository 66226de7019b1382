// The H5 courseware view's page in the web engine: a web view without context menu, the page bridge
// registered as "jsBridge" on its web channel, and the channel's script put into every page the view loads.
#pragma once

#include "whiteboard/AnimationWebPage.h"

class QWebChannel;
class QWebEngineView;
class WebChannelBridge;

class AnimationWebEnginePage : public AnimationWebPage
{
    Q_OBJECT
public:
    explicit AnimationWebEnginePage(QWidget *view);

    // Makes every courseware view use the web engine.
    static void install();

    QWidget *widget() const override;
    void load(const QUrl &url) override;
    QString loadLessonJson(const QString &path, const QString &materialId) override;
    bool isPageLoaded() const override;
    void cacheMessage(const QString &message) override;
    void sendMessage(const QString &message) override;

    QWebEngineView *webView() const { return m_webView; }
    WebChannelBridge *bridge() const { return m_bridge; }

private:
    QWebEngineView *m_webView = nullptr;
    WebChannelBridge *m_bridge = nullptr;
    QWebChannel *m_channel = nullptr;
};
