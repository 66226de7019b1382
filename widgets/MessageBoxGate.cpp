#include "widgets/MessageBoxGate.h"

#include "core/BuiltinSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QIcon>
#include <QLayout>
#include <QPushButton>
#include <QStyle>

namespace {

QMessageBox::Icon iconOf(MessageBoxGate::Kind kind)
{
    switch (kind) {
    case MessageBoxGate::Warning:
        return QMessageBox::Warning;
    case MessageBoxGate::Information:
        return QMessageBox::Information;
    case MessageBoxGate::Question:
        return QMessageBox::Question;
    case MessageBoxGate::Critical:
        return QMessageBox::Critical;
    case MessageBoxGate::About:
        break;
    }
    return QMessageBox::NoIcon;
}

QMap<QMessageBox::StandardButton, QString> chineseButtonTexts()
{
    return {{QMessageBox::Ok, QStringLiteral("确定")}, {QMessageBox::Cancel, QStringLiteral("取消")},
        {QMessageBox::Yes, QStringLiteral("是")}, {QMessageBox::No, QStringLiteral("否")},
        {QMessageBox::Close, QStringLiteral("关闭")}, {QMessageBox::Retry, QStringLiteral("重试")}};
}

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

int MessageBoxGate::warningChoice(QWidget *parent, const QString &title, const QString &text,
    const QStringList &buttons, int defaultIndex, int escapeIndex)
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
    // Buttons of our own texts have no role a box would take for Escape: it is named.
    if (escapeIndex >= 0 && escapeIndex < added.size())
        box.setEscapeButton(added.at(escapeIndex));
    dress(box);
    box.exec();
    return int(added.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
}

Qt::WindowFlags MessageBoxGate::familyFlags()
{
    return Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint;
}

void MessageBoxGate::dress(QMessageBox &box)
{
    // Standard buttons get the style's stock icons and buttons of our own texts none: none for all.
    for (QAbstractButton *button : box.buttons())
        button->setIcon(QIcon());
    if (box.windowFlags() != familyFlags())
        box.setWindowFlags(familyFlags());
    // A box is as wide as its text asks; a short text would leave the title bar too narrow for the
    // title, which the window manager then cuts to a letter or two. The button row spans the box.
    // The row is also as wide as its buttons with the program's sheet on them (a box sizes itself by
    // what the buttons asked before the sheet had made them wider).
    box.ensurePolished();
    if (auto *buttonRow = box.findChild<QDialogButtonBox *>()) {
        int buttonsWidth = 0;
        const QList<QAbstractButton *> buttons = buttonRow->buttons();
        for (QAbstractButton *button : buttons)
            buttonsWidth += button->sizeHint().expandedTo(button->minimumSize()).width();
        if (!buttons.isEmpty()) {
            const int spacing = buttonRow->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, buttonRow);
            buttonsWidth += qMax(spacing, 6) * (int(buttons.size()) - 1);
        }
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
        int margins = 0;
        if (const QLayout *layout = box.layout()) {
            const QMargins around = layout->contentsMargins();
            margins = around.left() + around.right();
        }
        buttonRow->setMinimumWidth(qMax(buttonRow->minimumWidth(), qMax(titleWidth - margins, buttonsWidth)));
    }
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
    QMessageBox box(iconOf(request.kind), request.title, request.text, request.buttons, request.parent);
    if (request.kind == About)
        box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    // The student's windows are Chinese: so are the buttons of their boxes, unless the caller names them.
    QMap<QMessageBox::StandardButton, QString> texts = isStudentRole() ? chineseButtonTexts() : decltype(texts) {};
    for (auto it = request.buttonTexts.cbegin(); it != request.buttonTexts.cend(); ++it)
        texts.insert(it.key(), it.value());
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (QAbstractButton *button = box.button(it.key()))
            button->setText(it.value());
    }
    dress(box);
    return QMessageBox::StandardButton(box.exec());
}
