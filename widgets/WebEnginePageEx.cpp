/*
 * Decides whether a web page may use the microphone or camera. The engine's permission signal
 * arrives at a slot, which asks a static rule for the answer and passes it back to the engine for
 * the same origin and feature. The rule rests on the URL stored by setOpenedUrl, so that must be
 * set before loading; until then every request is refused.
 */
#include "widgets/WebEnginePageEx.h"

namespace {

bool sameHttpsOrigin(const QUrl &a, const QUrl &b)
{
    // A missing port counts as 443, so a URL without one matches the same host with :443 but not
    // with :8443.
    const QString https = QStringLiteral("https");
    return a.isValid() && b.isValid() && a.scheme() == https && b.scheme() == https && !a.host().isEmpty()
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443);
}

} // namespace

WebEnginePageEx::WebEnginePageEx(QObject *parent)
    : WebEnginePageBase(parent)
{
    connect(this, &QWebEnginePage::featurePermissionRequested, this, &WebEnginePageEx::onFeaturePermissionRequested);
}

WebEnginePageEx::~WebEnginePageEx() = default;

bool WebEnginePageEx::isMediaFeature(Feature feature)
{
    return feature == MediaAudioCapture || feature == MediaVideoCapture || feature == MediaAudioVideoCapture;
}

QWebEnginePage::PermissionPolicy WebEnginePageEx::permissionFor(
    const QUrl &openedUrl, const QUrl &securityOrigin, Feature feature)
{
    // The && binds tighter than the ?:, so both the feature and the origin must pass for a grant.
    return isMediaFeature(feature) && sameHttpsOrigin(openedUrl, securityOrigin) ? PermissionGrantedByUser
                                                                                 : PermissionDeniedByUser;
}

void WebEnginePageEx::onFeaturePermissionRequested(const QUrl &securityOrigin, QWebEnginePage::Feature feature)
{
    const PermissionPolicy policy = permissionFor(m_openedUrl, securityOrigin, feature);
    qInfo("<WebPage> feature:%d asked by %s, granted:%d", int(feature),
        qUtf8Printable(securityOrigin.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery)),
        int(policy == PermissionGrantedByUser));
    setFeaturePermission(securityOrigin, feature, policy);
}
