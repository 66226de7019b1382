// Test-only TLS material: the test CA, a server certificate it signed, and one from an unknown CA.
#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace pelto::test {

QSslCertificate testCaCertificate();
// For localhost and 127.0.0.1, signed by the test CA.
QSslCertificate serverCertificate();
QSslKey serverKey();
// For the same names, signed by a CA that nobody trusts.
QSslCertificate unknownCaServerCertificate();
QSslKey unknownCaServerKey();
// Adds the test CA to the default SSL configuration of this process (idempotent).
void trustTestCa();

} // namespace pelto::test
