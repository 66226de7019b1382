// The one road of the main windows' message boxes, so tests can answer them without a display.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class MessageBoxGate
{
public:
    enum Kind { Warning, Information, About, Question, Critical };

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
    // Answers a choice with the index of a button, or -1 for Escape and a closed box.
    using ChoiceHandler = std::function<int(const Request &, const QStringList &choices)>;

    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static void about(QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // A warning box with buttons of the given texts; the index of the pressed one, or -1 when the box
    // is left by Escape or closed.
    static int warningChoice(
        QWidget *parent, const QString &title, const QString &text, const QStringList &choices, int defaultChoice);

    // Replaces the modal boxes; an empty handler restores them.
    static void setHandler(Handler handler);
    static void setChoiceHandler(ChoiceHandler handler);

private:
    static QMessageBox::StandardButton ask(const Request &request);
};
