#include "app/LogMask.h"

// Placeholder until the masking rules are written.
QString maskSecrets(const QString &text)
{
    return text;
}
