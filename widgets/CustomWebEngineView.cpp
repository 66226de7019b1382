#include "widgets/CustomWebEngineView.h"

#include "widgets/CustomWebEnginePage.h"

CustomWebEngineView::CustomWebEngineView(QWidget *parent)
    : QWebEngineView(parent)
{ }

CustomWebEngineView::~CustomWebEngineView() = default;

QWebEngineView *CustomWebEngineView::createWindow(QWebEnginePage::WebWindowType type)
{
    if (type == QWebEnginePage::WebBrowserTab)
        m_historyUrls.append(url());
    // A hidden stand-in for the new window; the address it is sent to comes back here.
    auto *target = new CustomWebEngineView(this);
    target->hide();
    target->setPage(new CustomWebEnginePage(target));
    connect(target, &QWebEngineView::urlChanged, this, &CustomWebEngineView::slot_onUrlChanged);
    return target;
}

void CustomWebEngineView::slot_onUrlChanged(const QUrl &url)
{
    // A new window starts blank before it is sent anywhere; only a real address replaces this view's page.
    if (url.isEmpty() || url.scheme() == QLatin1String("about"))
        return;
    if (auto *target = qobject_cast<CustomWebEngineView *>(sender())) {
        // The hidden window would load and play the same page unseen.
        target->page()->setAudioMuted(true);
        target->stop();
    }
    setUrl(url);
}
