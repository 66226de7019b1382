// The picture verify code of the local API server: a fresh 4-digit code drawn into a small PNG.
#pragma once

#include <QByteArray>
#include <QString>

namespace VerifyPicture {

// Four random digits.
QString newCode();
// The code drawn with a built-in bitmap font (the server has no fonts or display), as PNG bytes.
QByteArray draw(const QString &code);

} // namespace VerifyPicture
