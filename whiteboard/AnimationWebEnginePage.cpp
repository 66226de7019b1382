/*
 * Joins a web engine view to the courseware view's abstract page interface. The constructor wires
 * the bridge, the channel and the injected client script before anything is loaded. After that,
 * calls for lesson data and messages go to the bridge, and load() goes to the view. Signals of
 * both are relayed as the base class's own, so users of the interface need not know either.
 */
#include "whiteboard/AnimationWebEnginePage.h"

#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/WebChannelBridge.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QtDebug>

namespace {

// The channel's client script, as the web channel library ships it.
QString webChannelScript()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing script is only logged: the page is still built, with an empty script source.
        qCritical("<H5> the web channel script is missing");
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

// This object and the web view are both children of the given view, which deletes them; the bridge
// and the channel go with this object.
AnimationWebEnginePage::AnimationWebEnginePage(QWidget *view)
    : AnimationWebPage(view)
    , m_webView(new QWebEngineView(view))
    , m_bridge(new WebChannelBridge(this))
    , m_channel(new QWebChannel(this))
{
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    QWebEnginePage *page = m_webView->page();
    m_bridge->setPage(page);
    // Registered before the channel is set on the page, so a client that connects finds the object
    // already there.
    m_channel->registerObject(QStringLiteral("jsBridge"), m_bridge);
    page->setWebChannel(m_channel);

    // The player finds QWebChannel before its own scripts run, wherever it is loaded from.
    QWebEngineScript script;
    script.setName(QStringLiteral("qwebchannel"));
    script.setSourceCode(webChannelScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The main world shares its globals with the page's own scripts; in an isolated world they
    // would not see QWebChannel.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);

    connect(m_bridge, &WebChannelBridge::signal_webPageTrigger, this, &AnimationWebPage::signal_webPageTrigger);
    connect(
        m_bridge, &WebChannelBridge::signal_loadResourceFinished, this, &AnimationWebPage::signal_loadResourceFinished);
    connect(m_webView, &QWebEngineView::loadFinished, this, &AnimationWebPage::loadFinished);
    connect(m_webView, &QWebEngineView::loadProgress, this, &AnimationWebPage::loadProgress);
}

void AnimationWebEnginePage::install()
{
    // Each page the factory makes is parented to the view passed in, so the caller need not delete
    // it.
    AnimationCoursewareView::setWebPageFactory([](QWidget *view) { return new AnimationWebEnginePage(view); });
}

QWidget *AnimationWebEnginePage::widget() const
{
    return m_webView;
}

void AnimationWebEnginePage::load(const QUrl &url)
{
    m_webView->load(url);
}

QString AnimationWebEnginePage::loadLessonJson(const QString &path, const QString &materialId)
{
    return m_bridge->loadLessonJson(path, materialId);
}

bool AnimationWebEnginePage::isPageLoaded() const
{
    // This is the bridge's state, separate from the view's loadFinished, which reports on the
    // document.
    return m_bridge->isPageLoaded();
}

void AnimationWebEnginePage::cacheMessage(const QString &message)
{
    m_bridge->cacheMessage(message);
}

void AnimationWebEnginePage::sendMessage(const QString &message)
{
    // Sent without asking isPageLoaded(); choosing between this and cacheMessage() is left to the
    // caller.
    m_bridge->sendMessage(message);
}
