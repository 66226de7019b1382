/*
 * Lets Qt open the list first, then resizes and shifts the frame that holds it.
 */
#include "widgets/QPeltoComboBox.h"

#include <QApplication>
#include <QFrame>

namespace {
constexpr int kPopupWidth = 204;
constexpr int kPopupMinimumHeight = 72;
constexpr int kPopupShiftRight = 14;
} // namespace

QPeltoComboBox::QPeltoComboBox(QWidget *parent)
    : QComboBox(parent)
{ }

void QPeltoComboBox::showPopup()
{
    // The slide would animate the container to Qt's own size before ours is applied.
    const bool animate = QApplication::isEffectEnabled(Qt::UI_AnimateCombo);
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    QComboBox::showPopup();
    if (auto *container = findChild<QFrame *>()) {
        container->setFixedWidth(kPopupWidth);
        container->setMinimumHeight(kPopupMinimumHeight);
        // Qt places the container anew at each opening, so the shift does not add up: x = 100
        // becomes 114 every time.
        container->move(container->x() + kPopupShiftRight, container->y());
    }
    // The effect switch is application-wide, so the saved value goes back for other combo boxes.
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, animate);
}
