// Masks secrets (passwords, hashes, tokens, keys, codes, session cookies) in texts about to be logged.
#pragma once

#include <QString>

// Works on query strings, form bodies, JSON texts and "key:value" texts; other text is kept.
QString maskSecrets(const QString &text);
