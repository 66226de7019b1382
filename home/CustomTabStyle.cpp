#include "home/CustomTabStyle.h"

#include <QStyleOptionTab>

CustomTabStyle::CustomTabStyle() = default;

void CustomTabStyle::drawControl(
    ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    if (element == CE_TabBarTabLabel) {
        if (const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option)) {
            QStyleOptionTab upright(*tab);
            upright.state |= State_Sunken;
            upright.palette.setCurrentColorGroup(QPalette::Disabled);
            // Drawn as a North tab, so the icon stands upright on the West bar.
            upright.shape = QTabBar::RoundedNorth;
            QProxyStyle::drawControl(element, &upright, painter, widget);
        }
        return;
    }
    // A whole tab is drawn as its label alone, whether the tab bar asks for the whole tab or for its parts;
    // every other part (the shape, the frame) stays undrawn: the icons are the tabs.
    if (element == CE_TabBarTab)
        drawControl(CE_TabBarTabLabel, option, painter, widget);
}

QSize CustomTabStyle::sizeFromContents(
    ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const
{
    if (type == CT_TabBarTab)
        return QSize(kTabWidth, kTabHeight);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}
