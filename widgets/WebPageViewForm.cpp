#include "widgets/WebPageViewForm.h"

#include "ui_WebPageViewForm.h"

#include "widgets/CustomWebEnginePage.h"
#include "widgets/CustomWebEngineView.h"
#include "widgets/PopupPlacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QTimer>
#include <QWebEngineSettings>

namespace {

// The header with the back button above the page (its height in the form), and the gap below it.
constexpr int kHeaderHeight = 45;
constexpr int kGapHeight = 5;
// Long enough for the event loop to take what came meanwhile (input, other windows' paints) first.
constexpr int kAttachAfterMs = 10;

} // namespace

WebPageViewForm::WebPageViewForm(MinorTypeEnum type, QWidget *parent)
    : WebPageViewForm(type, nullptr, parent)
{ }

WebPageViewForm::WebPageViewForm(MinorTypeEnum type, CustomWebEngineView *madeView, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WebPageViewForm>())
    , m_type(type)
    , m_view(madeView ? madeView : makeView())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    connect(m_view, &CustomWebEngineView::loadFinished, this, &WebPageViewForm::slot_onLoadFinished);
    ui->verticalSpacer->changeSize(0, kGapHeight);
    setFixedSize(kWidth, kHeight);
    PopupPlacement::centreOnPrimaryScreen(this);
    // A view made ahead goes in once the window was first drawn without it: the window's first drawing
    // and the start of its composition with the view are turns apart, with other windows' work between.
    m_attachPending = madeView != nullptr;
    if (!m_attachPending)
        attachView();
}

void WebPageViewForm::attachView()
{
    m_attachPending = false;
    // A view made ahead was a window of its own, drawn off screen.
    m_view->setAttribute(Qt::WA_DontShowOnScreen, false);
    ui->verticalLayout->insertWidget(1, m_view);
    m_view->show();
}

void WebPageViewForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_attachPending && !m_attachScheduled) {
        m_attachScheduled = true;
        QTimer::singleShot(kAttachAfterMs, this, [this] {
            if (m_attachPending)
                attachView();
        });
    }
}

CustomWebEngineView *WebPageViewForm::makeView()
{
    auto *view = new CustomWebEngineView;
    auto *page = new CustomWebEnginePage(view);
    page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    view->setPage(page);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    return view;
}

QSize WebPageViewForm::viewSize()
{
    return {kWidth, kHeight - kHeaderHeight - kGapHeight};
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

void WebPageViewForm::closeEvent(QCloseEvent *event)
{
    emit signal_webPageClosed(m_type, m_url);
    QWidget::closeEvent(event);
}
