/*
 * Widens the default TLS configuration of the process by the certificates that dev_config.ini
 * names, in a develop build; otherwise it returns 0 at once.
 */
#include "daemon/DevCaTrust.h"

#include <QDir>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>

int trustDevCaCertificates(const QString &programDir)
{
#ifndef WARDENO_DEVELOP_BUILD
    // A shipped build never widens its trust.
    Q_UNUSED(programDir)
    return 0;
#else
    const QSettings ini(QDir(programDir).filePath(QStringLiteral("dev_config.ini")), QSettings::IniFormat);
    const QString file = ini.value(QStringLiteral("ca_certificates")).toString().trimmed();
    if (file.isEmpty())
        return 0;
    const QString path = QDir(programDir).absoluteFilePath(file);
    // FixedString takes the path literally, so characters such as * or [ form no pattern.
    const QList<QSslCertificate> certificates
        = QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (certificates.isEmpty()) {
        qWarning("no certificate in ca_certificates file:%s", qUtf8Printable(path));
        return 0;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    int added = 0;
    for (const QSslCertificate &certificate : certificates) {
        // A certificate already present is not counted, so the result can be 0 although the file
        // was read.
        if (config.caCertificates().contains(certificate))
            continue;
        config.addCaCertificate(certificate);
        ++added;
    }
    // config is a copy, so nothing changes until it is set here.
    QSslConfiguration::setDefaultConfiguration(config);
    qInfo("trusted developer certificates:%d, file:%s", added, qUtf8Printable(path));
    return added;
#endif
}
