// The tab bar style of the old preview window: tabs on the West side show only their icons, upright, each in a
// fixed 172 x 110 cell, with no frame or background of their own.
#pragma once

#include <QProxyStyle>

class CustomTabStyle : public QProxyStyle
{
    Q_OBJECT
public:
    static constexpr int kTabWidth = 172;
    static constexpr int kTabHeight = 110;

    CustomTabStyle();

    void drawControl(
        ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override;
    QSize sizeFromContents(
        ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const override;
};
