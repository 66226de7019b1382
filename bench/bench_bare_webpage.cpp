// The web page baseline: a bare program with Qt's web view that, on its first event-loop turn, makes a
// view, loads the page and shows it, and reports when the page is on screen (PageShownProbe.h).
// Usage: bench_bare_webpage <url>

#include "bench/PageShownProbe.h"

#include <QWebEngineView>

int main(int argc, char *argv[])
{
    // The same application attributes the client sets before its application exists.
    QCoreApplication::setAttribute(Qt::AA_UseOpenGLES, true);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QApplication app(argc, argv);
    const QUrl url(app.arguments().value(1));
    QWebEngineView *view = nullptr;
    const int result = bench::runPageShownProbe(
        app,
        [&] {
            view = new QWebEngineView;
            view->resize(800, 600);
            view->load(url);
            view->show();
        },
        [&]() -> QWidget * { return view; });
    delete view;
    return result;
}
