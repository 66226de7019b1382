#include "widgets/WebPageViewForm.h"

#include "ui_WebPageViewForm.h"

#include "widgets/CustomWebEnginePage.h"
#include "widgets/CustomWebEngineView.h"
#include "widgets/PopupPlacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QWebEngineSettings>

WebPageViewForm::WebPageViewForm(MinorTypeEnum type, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WebPageViewForm>())
    , m_type(type)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    m_view = new CustomWebEngineView;
    auto *page = new CustomWebEnginePage(m_view);
    page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    m_view->setPage(page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_view, &CustomWebEngineView::loadFinished, this, &WebPageViewForm::slot_onLoadFinished);
    ui->verticalLayout->insertWidget(1, m_view);
    ui->verticalSpacer->changeSize(0, 5);
    setFixedSize(kWidth, kHeight);
    PopupPlacement::centreOnPrimaryScreen(this);
}

WebPageViewForm::~WebPageViewForm()
{
    // The engine may still deliver to the view while the window goes.
    if (m_view) {
        m_view->setParent(nullptr);
        m_view->deleteLater();
    }
}

void WebPageViewForm::startPageView(const QString &url)
{
    qInfo("Start page veiw, url: %s", qUtf8Printable(url));
    m_url = url;
    if (!m_view)
        return;
    if (url.isEmpty()) {
        qCritical("Start page view url is null.");
        return;
    }
    m_view->load(QUrl(url));
}

WebPageViewForm::BackStep WebPageViewForm::backStep(
    bool pageBackEnabled, const QList<QUrl> &history, const QUrl &current)
{
    if (history.isEmpty())
        return {pageBackEnabled ? BackAction::PageBack : BackAction::None, QUrl()};
    const int index = history.indexOf(current);
    if (index < 0)
        return {BackAction::Load, history.last()};
    if (index >= 2)
        return {BackAction::Load, history.at(index - 1)};
    return {BackAction::None, QUrl()};
}

void WebPageViewForm::on_btnBack_clicked()
{
    if (!m_view)
        return;
    const BackStep step
        = backStep(m_view->pageAction(QWebEnginePage::Back)->isEnabled(), m_view->historyUrls(), m_view->url());
    switch (step.action) {
    case BackAction::PageBack:
        m_view->triggerPageAction(QWebEnginePage::Back);
        break;
    case BackAction::Load:
        m_view->load(step.url);
        break;
    case BackAction::None:
        break;
    }
}

void WebPageViewForm::slot_onLoadFinished(bool ok)
{
    if (!ok)
        qCritical("Load finished status is failed.");
}

void WebPageViewForm::slot_onUrlChanged(const QUrl &url)
{
    if (m_view)
        m_view->load(url);
}

void WebPageViewForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->resize(width(), height());
}

void WebPageViewForm::closeEvent(QCloseEvent *event)
{
    emit signal_webPageClosed(m_type, m_url);
    QWidget::closeEvent(event);
}
