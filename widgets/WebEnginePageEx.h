// The page of the H5 and video window when the page may use the microphone and camera: it grants them to the
// https origin the window was opened on and refuses every other feature request.
#pragma once

#include "widgets/WebEnginePageBase.h"

#include <QUrl>

class WebEnginePageEx : public WebEnginePageBase
{
    Q_OBJECT
public:
    explicit WebEnginePageEx(QObject *parent = nullptr);
    ~WebEnginePageEx() override;

    // The address the window was opened with; its origin is the only one granted capture.
    void setOpenedUrl(const QUrl &url) { m_openedUrl = url; }
    QUrl openedUrl() const { return m_openedUrl; }

    static bool isMediaFeature(Feature feature);
    // Granted only for microphone or camera, asked by the opened URL's own origin over https.
    static PermissionPolicy permissionFor(const QUrl &openedUrl, const QUrl &securityOrigin, Feature feature);

public slots:
    void onFeaturePermissionRequested(const QUrl &securityOrigin, QWebEnginePage::Feature feature);

private:
    QUrl m_openedUrl;
};
