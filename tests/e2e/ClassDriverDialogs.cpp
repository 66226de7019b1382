/*
 * Walks the application's top-level windows and describes those that are visible dialogs as JSON,
 * keeping nothing between calls.
 */
#include "tests/e2e/ClassDriverDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>

namespace e2e {

QJsonArray visibleDialogs()
{
    QJsonArray out;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || !qobject_cast<QDialog *>(widget))
            continue;
        QString text;
        // Only the main text is taken; a box's informative text is left out.
        if (auto *box = qobject_cast<QMessageBox *>(widget)) {
            text = box->text();
        } else {
            // Labels at any depth count, each followed by a bar: "Name" and "Class" give
            // "Name|Class|", and no label gives an empty text.
            for (QLabel *label : widget->findChildren<QLabel *>()) {
                if (label->isVisible() && !label->text().isEmpty())
                    text += label->text() + QLatin1Char('|');
            }
        }
        out.append(QJsonObject {{QStringLiteral("class"), QString::fromLatin1(widget->metaObject()->className())},
            {QStringLiteral("title"), widget->windowTitle()}, {QStringLiteral("text"), text}});
    }
    return out;
}

} // namespace e2e
