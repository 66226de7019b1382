/*
 * Loads PEM certificates and RSA private keys from the test data folder, reading the file again on
 * each call. The public getters differ only in the file they name, and trustTestCa adds the test
 * CA to the process's default SSL configuration.
 */
#include "tests/support/TestCertificates.h"

#include <QFile>
#include <QSslConfiguration>

namespace pelto::test {

namespace {

QByteArray readData(const char *name)
{
    QFile file(QStringLiteral(PELTO_TEST_SUPPORT_DATA_DIR "/") + QLatin1String(name));
    // A file that cannot be opened ends the process through qFatal.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("test data file missing: %s", qPrintable(file.fileName()));
    return file.readAll();
}

QSslCertificate certificate(const char *name)
{
    return QSslCertificate(readData(name), QSsl::Pem);
}

QSslKey key(const char *name)
{
    return QSslKey(readData(name), QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
}

} // namespace

QSslCertificate testCaCertificate()
{
    return certificate("test-ca.pem");
}

QSslCertificate serverCertificate()
{
    return certificate("server-cert.pem");
}

QSslKey serverKey()
{
    return key("server-key.pem");
}

QSslCertificate unknownCaServerCertificate()
{
    return certificate("unknown-server-cert.pem");
}

QSslKey unknownCaServerKey()
{
    return key("unknown-server-key.pem");
}

void trustTestCa()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    const QSslCertificate ca = testCaCertificate();
    if (config.caCertificates().contains(ca))
        return;
    config.addCaCertificate(ca);
    // The configuration edited above is a copy, so it takes effect only once set back, and for
    // sockets created afterwards.
    QSslConfiguration::setDefaultConfiguration(config);
}

} // namespace pelto::test
