// What every page of the in-client web windows shares: certificate errors are refused (a develop build trusts its
// own CA, checked off the GUI thread), and links with schemes the engine does not know are not handed to the
// desktop.
#pragma once

#include <QList>
#include <QSslCertificate>
#include <QWebEnginePage>

class WebEnginePageBase : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit WebEnginePageBase(QObject *parent = nullptr);

    // Only a develop build, and only for a chain that verifies for the host and ends at one of the developer CAs.
    static bool isDevTrusted(
        const QList<QSslCertificate> &chain, const QString &host, const QList<QSslCertificate> &devCas);

protected:
    bool certificateError(const QWebEngineCertificateError &error) override;
};
