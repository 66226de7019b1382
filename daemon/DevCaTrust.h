// The developer's own certificate authority, trusted by a develop build of the daemon as by pelto.
#pragma once

#include <QString>

// In a develop build only: adds the PEM certificates of the file that "ca_certificates" in
// dev_config.ini of programDir names (relative to that folder, or absolute) to the default TLS
// configuration. Returns how many were added; 0 in a shipped build or without the key.
int trustDevCaCertificates(const QString &programDir);
