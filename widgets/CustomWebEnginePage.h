// The page of the home page's content windows: it does not follow a click on one fixed account profile link.
#pragma once

#include "widgets/WebEnginePageBase.h"

class CustomWebEnginePage : public WebEnginePageBase
{
    Q_OBJECT
public:
    explicit CustomWebEnginePage(QObject *parent = nullptr);
    ~CustomWebEnginePage() override;

    // A click on the fixed profile link is refused; typed, scripted and every other navigation goes on.
    static bool isRefusedLink(const QUrl &url, NavigationType type);

    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
};
