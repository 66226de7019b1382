/*
 * Reads a developer's CA certificates from a configured PEM file and adds them to the default TLS
 * configuration, in the develop environment only. The new default serves connections set up
 * afterwards, so applyDevCaCertificates has to run before them.
 */
#include "net/DevCaCertificates.h"

#include "core/BuiltinSettings.h"
#include "core/DevConfig.h"
#include "core/Paths.h"

#include <QDebug>
#include <QDir>
#include <QSslCertificate>
#include <QSslConfiguration>

QList<QSslCertificate> devCaCertificates()
{
    // A shipped build never widens its trust; only a develop build, pointed at a developer's server.
    if (apiEnvType() != 0)
        return {};
    const QString file = devConfigValue(QStringLiteral("ca_certificates"));
    if (file.isEmpty())
        return {};
    // An absolute file name passes through unchanged; a relative one is resolved against the
    // program folder.
    const QString path = QDir(applicationDir()).absoluteFilePath(file);
    // FixedString takes the path literally, so brackets or asterisks in a folder name do not act
    // as wildcards.
    const QList<QSslCertificate> certificates
        = QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (certificates.isEmpty())
        qWarning("<DebugConfig> no certificate in ca_certificates file:%s", qUtf8Printable(path));
    return certificates;
}

int applyDevCaCertificates()
{
    const QList<QSslCertificate> certificates = devCaCertificates();
    if (certificates.isEmpty())
        return 0;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    int added = 0;
    for (const QSslCertificate &certificate : certificates) {
        // A certificate listed twice is counted once, and a second call returns 0.
        if (config.caCertificates().contains(certificate))
            continue;
        config.addCaCertificate(certificate);
        ++added;
    }
    QSslConfiguration::setDefaultConfiguration(config);
    qInfo("<DebugConfig> trusted developer certificates:%d, file:%s", added,
        qUtf8Printable(QDir(applicationDir()).absoluteFilePath(devConfigValue(QStringLiteral("ca_certificates")))));
    return added;
}
