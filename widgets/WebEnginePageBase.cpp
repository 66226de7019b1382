#include "widgets/WebEnginePageBase.h"

#include "net/DevCaCertificates.h"

#include <QFutureWatcher>
#include <QWebEngineCertificateError>
#include <QWebEngineSettings>
#include <QtConcurrent>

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
    const QString host = error.url().host();
    const int code = int(error.error());
    const QList<QSslCertificate> devCas = devCaCertificates();
    if (devCas.isEmpty()) {
        qWarning("<WebPage> certificate error:%d, host:%s, accepted:0", code, qUtf8Printable(host));
        return false;
    }
    // The chain's verification reads the system's whole CA store the first time, long enough to freeze the
    // window: it runs on a worker thread while the page waits for the answer.
    QWebEngineCertificateError pending = error;
    pending.defer();
    auto *check = new QFutureWatcher<bool>(this);
    connect(check, &QFutureWatcherBase::finished, this, [check, pending, host, code]() mutable {
        check->deleteLater();
        const bool accepted = check->result();
        qWarning("<WebPage> certificate error:%d, host:%s, accepted:%d", code, qUtf8Printable(host), int(accepted));
        if (accepted)
            pending.ignoreCertificateError();
        else
            pending.rejectCertificate();
    });
    check->setFuture(QtConcurrent::run(
        [chain = error.certificateChain(), host, devCas] { return isDevTrusted(chain, host, devCas); }));
    // Not read: the answer is deferred.
    return false;
}
