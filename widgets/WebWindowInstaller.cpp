#include "widgets/WebWindowInstaller.h"

#include "widgets/WebPageViewForm.h"
#include "widgets/WebVideoPlayForm.h"
#include "widgets/WebWindowHooks.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// A page window was opened: the off-screen view would set up nothing it has not.
bool s_pageOpened = false;

} // namespace

void WebWindowInstaller::install()
{
    WebWindowHooks::setContentOpener([](MinorTypeEnum type, const QString &title, const QString &url,
                                         const WebWindowHooks::ContentClosed &onClosed) -> QWidget * {
        s_pageOpened = true;
        auto *form = new WebPageViewForm(type);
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
        drawn();
        QTimer::singleShot(kWarmUpViewLifeMs, view, &QObject::deleteLater);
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
