// The one road of the main windows' message boxes, so tests can answer them without a display.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class MessageBoxGate
{
public:
    enum Kind { Warning, Information, About, Critical };

    struct Request
    {
        Kind kind = Warning;
        QWidget *parent = nullptr;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    using Handler = std::function<QMessageBox::StandardButton(const Request &)>;

    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static void about(QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // Replaces the modal boxes; an empty handler restores them.
    static void setHandler(Handler handler);

private:
    static QMessageBox::StandardButton ask(const Request &request);
};
