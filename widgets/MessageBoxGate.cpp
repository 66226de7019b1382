#include "widgets/MessageBoxGate.h"

#include <QPushButton>

namespace {

struct Handlers
{
    MessageBoxGate::Handler ask;
    MessageBoxGate::ChoiceHandler choice;
};

Handlers &handlers()
{
    static Handlers installed;
    return installed;
}

} // namespace

QMessageBox::StandardButton MessageBoxGate::warning(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
    const QMap<QMessageBox::StandardButton, QString> &buttonTexts)
{
    return ask({Warning, parent, title, text, buttons, defaultButton, buttonTexts});
}

QMessageBox::StandardButton MessageBoxGate::information(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return ask({Information, parent, title, text, buttons, defaultButton, {}});
}

void MessageBoxGate::about(QWidget *parent, const QString &title, const QString &text)
{
    ask({About, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton, {}});
}

QMessageBox::StandardButton MessageBoxGate::question(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return ask({Question, parent, title, text, buttons, defaultButton, {}});
}

QMessageBox::StandardButton MessageBoxGate::critical(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return ask({Critical, parent, title, text, buttons, defaultButton, {}});
}

int MessageBoxGate::warningChoice(
    QWidget *parent, const QString &title, const QString &text, const QStringList &buttons, int defaultIndex)
{
    const Request request {Warning, parent, title, text, QMessageBox::NoButton, QMessageBox::NoButton, {}};
    if (handlers().choice)
        return handlers().choice(request, buttons, defaultIndex);
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    QList<QPushButton *> added;
    for (const QString &label : buttons)
        added.append(box.addButton(label, QMessageBox::ActionRole));
    if (defaultIndex >= 0 && defaultIndex < added.size())
        box.setDefaultButton(added.at(defaultIndex));
    box.exec();
    return int(added.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
}

void MessageBoxGate::setChoiceHandler(ChoiceHandler next)
{
    handlers().choice = std::move(next);
}

void MessageBoxGate::setHandler(Handler next)
{
    handlers().ask = std::move(next);
}

QMessageBox::StandardButton MessageBoxGate::ask(const Request &request)
{
    if (handlers().ask)
        return handlers().ask(request);
    if (!request.buttonTexts.isEmpty() && request.kind == Warning) {
        QMessageBox box(QMessageBox::Warning, request.title, request.text, request.buttons, request.parent);
        if (request.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(request.defaultButton);
        for (auto it = request.buttonTexts.cbegin(); it != request.buttonTexts.cend(); ++it) {
            if (QAbstractButton *button = box.button(it.key()))
                button->setText(it.value());
        }
        return QMessageBox::StandardButton(box.exec());
    }
    switch (request.kind) {
    case Warning:
        return QMessageBox::warning(
            request.parent, request.title, request.text, request.buttons, request.defaultButton);
    case Information:
        return QMessageBox::information(
            request.parent, request.title, request.text, request.buttons, request.defaultButton);
    case About:
        QMessageBox::about(request.parent, request.title, request.text);
        return QMessageBox::Ok;
    case Question:
        return QMessageBox::question(
            request.parent, request.title, request.text, request.buttons, request.defaultButton);
    case Critical:
        return QMessageBox::critical(
            request.parent, request.title, request.text, request.buttons, request.defaultButton);
    }
    return QMessageBox::NoButton;
}
