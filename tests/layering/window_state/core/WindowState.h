// Window state in the foundation: the layering check must name both lines.
#pragma once

#include <QPointer>
#include <QWidget>

class HomeWindow;

class WindowState
{
    QPointer<QWidget> m_homePage;
    HomeWindow *m_homeWindow = nullptr;
    int m_count = 0;
};
