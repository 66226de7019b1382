// The developer's own certificate authority, trusted by develop builds so they can reach a local https server.
#pragma once

#include <QList>
#include <QSslCertificate>

// In the develop environment only: adds the PEM certificates of the file named by "ca_certificates"
// in dev_config.ini (relative to the program folder, or absolute) to the default TLS configuration.
// Returns how many were added; 0 in any other environment or without the key.
int applyDevCaCertificates();

// The certificates of that file; empty in any other environment, without the key or without a readable file.
QList<QSslCertificate> devCaCertificates();
