#include "widgets/WebEnginePageBase.h"

#include "net/DevCaCertificates.h"

#include <QWebEngineCertificateError>
#include <QWebEngineSettings>

namespace {

bool sameName(const QStringList &a, const QStringList &b)
{
    return !a.isEmpty() && a == b;
}

// The chain's last certificate is a developer CA, or was issued under that CA's name (the verification already
// proved a trusted CA of that name signed it).
bool endsAt(const QSslCertificate &last, const QSslCertificate &ca)
{
    if (last == ca)
        return true;
    return sameName(last.issuerInfo(QSslCertificate::CommonName), ca.subjectInfo(QSslCertificate::CommonName))
        && last.issuerInfo(QSslCertificate::Organization) == ca.subjectInfo(QSslCertificate::Organization);
}

} // namespace

WebEnginePageBase::WebEnginePageBase(QObject *parent)
    : QWebEnginePage(parent)
{
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

bool WebEnginePageBase::isDevTrusted(
    const QList<QSslCertificate> &chain, const QString &host, const QList<QSslCertificate> &devCas)
{
    if (chain.isEmpty() || devCas.isEmpty() || host.isEmpty())
        return false;
    bool anchored = false;
    for (const QSslCertificate &ca : devCas)
        anchored = anchored || endsAt(chain.last(), ca);
    if (!anchored)
        return false;
    // The developer CAs join the process's trust in develop builds; the chain must verify against it for the host.
    QList<QSslCertificate> full = chain;
    for (const QSslCertificate &ca : devCas) {
        if (!full.contains(ca))
            full.append(ca);
    }
    return QSslCertificate::verify(full, host).isEmpty();
}

bool WebEnginePageBase::certificateError(const QWebEngineCertificateError &error)
{
    const bool accepted = isDevTrusted(error.certificateChain(), error.url().host(), devCaCertificates());
    qWarning("<WebPage> certificate error:%d, host:%s, accepted:%d", int(error.error()),
        qUtf8Printable(error.url().host()), int(accepted));
    return accepted;
}
