// Flags of the student home page that other windows read.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QPointer>
#include <QWidget>

// GUI thread only; plain setters and getters.
class GlobalAppMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(GlobalAppMgr)

public:
    void setDayTime(bool isDay) { m_isDayTime = isDay; }
    bool isDayTime() const { return m_isDayTime; }
    void setRefreshing(bool refreshing) { m_isRefreshing = refreshing; }
    bool isRefreshing() const { return m_isRefreshing; }
    void setUserBook(bool hasBook) { m_hasUserBook = hasBook; }
    bool hasUserBook() const { return m_hasUserBook; }
    // The student main window, parent of the course items' message dialogs; not owned.
    void setMainWidget(QWidget *widget) { m_mainWidget = widget; }
    QWidget *mainWidget() const { return m_mainWidget; }
    // The live student home page, which the update prompt and the device and settings popups reach;
    // null once it is gone.
    void setHomePage(QWidget *homePage) { m_homePage = homePage; }
    QWidget *homePage() const { return m_homePage; }

private:
    GlobalAppMgr() = default;

    bool m_isDayTime = true;
    bool m_isRefreshing = false;
    bool m_hasUserBook = false;
    QWidget *m_mainWidget = nullptr;
    QPointer<QWidget> m_homePage;
};
