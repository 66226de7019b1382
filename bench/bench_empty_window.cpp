// The start-up baseline: an empty Qt widgets program that shows one window. It writes the time the
// window is shown on stdout, in the epoch milliseconds the program's log lines carry, and then
// runs until it is ended.

#include <QApplication>
#include <QDateTime>
#include <QWidget>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(400, 560);
    window.show();
    std::printf("shown %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stdout);
    return app.exec();
}
