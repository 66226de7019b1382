// The one road of the main windows' message boxes, so tests can answer them without a display.
#pragma once

#include <QMap>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class MessageBoxGate
{
public:
    enum Kind
    {
        Warning,
        Information,
        About,
        Question,
        Critical
    };

    struct Request
    {
        Kind kind = Warning;
        QWidget *parent = nullptr;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        // Texts of standard buttons in the language of the question; the others keep Qt's own.
        QMap<QMessageBox::StandardButton, QString> buttonTexts;
    };

    using Handler = std::function<QMessageBox::StandardButton(const Request &)>;
    // Answers a warning with buttons of its own texts by the index of the one chosen (-1: none).
    using ChoiceHandler = std::function<int(const Request &, const QStringList &buttons, int defaultIndex)>;

    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
        const QMap<QMessageBox::StandardButton, QString> &buttonTexts = {});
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

    // A modal warning with the buttons in order; the index of the one clicked, -1 when the box was closed
    // otherwise. The button at escapeIndex is what Escape and the title bar's close choose; with none
    // (-1) the box takes neither and stays until a button is clicked.
    static int warningChoice(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons,
        int defaultIndex = 0, int escapeIndex = -1);

    // The family look every box of the program shares: a dialog's title bar with its close button only
    // (no minimise or maximise) and buttons without stock icons, whichever kind of button made them.
    // Boxes made outside the gate call it once their buttons are added.
    static void dress(QMessageBox &box);
    // Room the window manager's title bar takes beside the title: the window icon, the close and
    // any other frame buttons, and the padding between them.
    static constexpr int kTitleBarRoom = 120;
    static Qt::WindowFlags familyFlags();

    // Replaces the modal boxes; an empty handler restores them.
    static void setHandler(Handler handler);
    static void setChoiceHandler(ChoiceHandler handler);

private:
    static QMessageBox::StandardButton ask(const Request &request);
};
