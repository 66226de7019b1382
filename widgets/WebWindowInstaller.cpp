#include "widgets/WebWindowInstaller.h"

#include "widgets/CustomWebEngineView.h"
#include "widgets/WebPageViewForm.h"
#include "widgets/WebVideoPlayForm.h"
#include "widgets/WebWindowHooks.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// A page window was opened: the off-screen view would set up nothing it has not.
bool s_pageOpened = false;
// The first content window's view, made and drawn off screen ahead, until that window takes it.
QPointer<CustomWebEngineView> s_madeView;

CustomWebEngineView *takeMadeView()
{
    CustomWebEngineView *view = s_madeView;
    s_madeView = nullptr;
    return view;
}

} // namespace

void WebWindowInstaller::install()
{
    WebWindowHooks::setContentOpener([](MinorTypeEnum type, const QString &title, const QString &url,
                                         const WebWindowHooks::ContentClosed &onClosed) -> QWidget * {
        s_pageOpened = true;
        auto *form = new WebPageViewForm(type, takeMadeView());
        form->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(form, &WebPageViewForm::signal_webPageClosed, form,
            [onClosed](MinorTypeEnum closedType, const QString &closedUrl) {
                if (onClosed)
                    onClosed(closedType, closedUrl);
            });
        form->setWindowTitle(title);
        form->startPageView(url);
        form->show();
        return form;
    });
    const auto pageOpener = [](bool media) {
        return [media](const QString &classId, const QString &title, const QString &url,
                   const WebWindowHooks::PageClosed &onClosed) -> QWidget * {
            s_pageOpened = true;
            auto *form = new WebVideoPlayForm(classId, media);
            form->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(form, &WebVideoPlayForm::signal_pageViewFormClosed, form, [onClosed](const QString &id) {
                if (onClosed)
                    onClosed(id);
            });
            form->setWindowTitle(title);
            form->loadUrl(url);
            form->show();
            return form;
        };
    };
    WebWindowHooks::setPageOpener(pageOpener(false));
    WebWindowHooks::setMediaPageOpener(pageOpener(true));
}

void WebWindowInstaller::clearHttpCache()
{
    QWebEngineProfile::defaultProfile()->clearHttpCache();
}

namespace {

// Long enough after its load for the off-screen view to draw its first frame.
constexpr int kWarmUpViewLifeMs = 1000;

} // namespace

void WebWindowInstaller::warmUp()
{
    QWebEngineProfile::defaultProfile();
}

namespace {

// The first content window's view, made while the user leaves the home window alone: the page's contents
// and renderer made without a navigation (so the first address loads in them), then the view drawn off
// screen, small and then at the size the window gives it, each step in a turn of its own. That window then shows it
// without making, sizing or first drawing a view in the user's click.
void makeFirstView(void (*drawn)())
{
    if (s_pageOpened || s_madeView) {
        drawn();
        return;
    }
    auto *view = WebPageViewForm::makeView();
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->setAttribute(Qt::WA_QuitOnClose, false);
    // Small at first: its first drawing sets up its drawing surface, the window's size comes in a later turn.
    view->resize(32, 32);
    s_madeView = view;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, view, [view] {
        if (s_madeView == view)
            delete view;
    });
    // A window that took the view meanwhile shows and owns it; the steps left are its own.
    QObject *app = QCoreApplication::instance();
    QTimer::singleShot(0, app, [view, drawn] {
        if (s_madeView != view) {
            drawn();
            return;
        }
        // Nothing runs in the empty document; the call makes the page's contents.
        view->page()->runJavaScript(QString());
        QTimer::singleShot(0, QCoreApplication::instance(), [view, drawn] {
            if (s_madeView != view) {
                drawn();
                return;
            }
            view->show();
            QTimer::singleShot(0, QCoreApplication::instance(), [view, drawn] {
                if (s_madeView == view)
                    view->resize(WebPageViewForm::viewSize());
                drawn();
            });
        });
    });
}

} // namespace

void WebWindowInstaller::drawOffScreen(void (*drawn)())
{
    if (s_pageOpened) {
        drawn();
        return;
    }
    auto *view = new QWebEngineView;
    view->setAttribute(Qt::WA_DontShowOnScreen);
    // It must not keep the program open when the last window closes.
    view->setAttribute(Qt::WA_QuitOnClose, false);
    view->resize(32, 32);
    QObject::connect(view, &QWebEngineView::loadFinished, view, [view, drawn] {
        QTimer::singleShot(kWarmUpViewLifeMs, view, &QObject::deleteLater);
        QTimer::singleShot(0, QCoreApplication::instance(), [drawn] { makeFirstView(drawn); });
    });
    // Pages go before the profile at the end of the program.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, view, [view] { delete view; });
    // Each step a turn of its own, so that input that came meanwhile goes first: the page's start, then
    // the view's own set-up when it is shown.
    QTimer::singleShot(0, view, [view] {
        view->setHtml(QStringLiteral("<html><body></body></html>"));
        QTimer::singleShot(0, view, [view] { view->show(); });
    });
}
