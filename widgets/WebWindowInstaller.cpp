#include "widgets/WebWindowInstaller.h"

#include "widgets/WebPageViewForm.h"
#include "widgets/WebVideoPlayForm.h"
#include "widgets/WebWindowHooks.h"

#include <QWebEngineProfile>

void WebWindowInstaller::install()
{
    WebWindowHooks::setContentOpener([](MinorTypeEnum type, const QString &title, const QString &url,
                                         const WebWindowHooks::ContentClosed &onClosed) -> QWidget * {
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

void WebWindowInstaller::warmUp()
{
    QWebEngineProfile::defaultProfile();
}
