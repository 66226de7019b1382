/*
 * Builds a window around one web view, whose page type is fixed at construction by the media flag.
 * loadUrl records the address, tells a media page which origin it was opened on and starts the
 * load. Closing reports the class id, and the destructor takes view and page down in a set order.
 */
#include "widgets/WebVideoPlayForm.h"

#include "ui_WebVideoPlayForm.h"

#include "widgets/MessageBoxGate.h"
#include "widgets/PopupPlacement.h"
#include "widgets/WebEnginePageEx.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

WebVideoPlayForm::WebVideoPlayForm(const QString &classId, bool media, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WebVideoPlayForm>())
    , m_classId(classId)
    , m_media(media)
{
    ui->setupUi(this);
    m_view = new QWebEngineView;
    // Either page refuses bad certificates and unknown link schemes; only the media one grants capture.
    if (m_media) {
        // This page has no parent, so the destructor must delete it; the plain page below is the
        // view's child and goes with it.
        m_page = new WebEnginePageEx;
        m_view->setPage(m_page);
    } else {
        m_plainPage = new WebEnginePageBase(m_view);
        m_view->setPage(m_plainPage);
    }
    m_view->page()->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_layout = new QVBoxLayout;
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_view);
    setLayout(m_layout);
    setMinimumSize(kMinWidth, kMinHeight);
    PopupPlacement::centreOnPrimaryScreen(this);
}

WebVideoPlayForm::~WebVideoPlayForm()
{
    // The view goes first: a page must not be deleted while a view still shows it.
    if (m_view) {
        // Detaching keeps the QWidget destructor from deleting the view at once as a child.
        // Deferred deletes run in the order they were posted, so the view still goes before the
        // page.
        m_view->setParent(nullptr);
        m_view->deleteLater();
    }
    if (m_page)
        m_page->deleteLater();
}

void WebVideoPlayForm::loadUrl(const QString &url)
{
    m_url = url;
    if (!m_view)
        return;
    if (url.isEmpty()) {
        MessageBoxGate::critical(this, QStringLiteral("Error"), QStringLiteral("播放的视频地址不能为空"));
        m_view->setUrl(QUrl(QStringLiteral("about:blank")));
        return;
    }
    const QUrl address(url);
    // Set before the load, so that a capture request from the new page is compared with the new
    // address.
    if (m_page)
        m_page->setOpenedUrl(address);
    m_view->load(address);
}

void WebVideoPlayForm::closeEvent(QCloseEvent *event)
{
    // Emitted before the base handler, while the form still exists even if it is set to delete
    // itself on close.
    emit signal_pageViewFormClosed(m_classId);
    QWidget::closeEvent(event);
}
