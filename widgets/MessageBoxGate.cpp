#include "widgets/MessageBoxGate.h"

namespace {
MessageBoxGate::Handler &handler()
{
    static MessageBoxGate::Handler current;
    return current;
}
} // namespace

QMessageBox::StandardButton MessageBoxGate::warning(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return ask({Warning, parent, title, text, buttons, defaultButton});
}

QMessageBox::StandardButton MessageBoxGate::information(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return ask({Information, parent, title, text, buttons, defaultButton});
}

void MessageBoxGate::about(QWidget *parent, const QString &title, const QString &text)
{
    ask({About, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton});
}

QMessageBox::StandardButton MessageBoxGate::critical(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return ask({Critical, parent, title, text, buttons, defaultButton});
}

void MessageBoxGate::setHandler(Handler next)
{
    handler() = std::move(next);
}

QMessageBox::StandardButton MessageBoxGate::ask(const Request &request)
{
    if (handler())
        return handler()(request);
    switch (request.kind) {
    case Warning:
        return QMessageBox::warning(
            request.parent, request.title, request.text, request.buttons, request.defaultButton);
    case Information:
        return QMessageBox::information(
            request.parent, request.title, request.text, request.buttons, request.defaultButton);
    case Critical:
        return QMessageBox::critical(
            request.parent, request.title, request.text, request.buttons, request.defaultButton);
    case About:
        QMessageBox::about(request.parent, request.title, request.text);
        return QMessageBox::Ok;
    }
    return QMessageBox::NoButton;
}
