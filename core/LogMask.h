// Masks secrets (passwords, hashes, tokens, keys, codes, session cookies) and personal data
// (mobile and phone numbers, email addresses) in texts about to be logged.
#pragma once

#include <QString>

// Works on query strings, form bodies, JSON texts and "key:value" texts; other text is kept,
// except email addresses, which keep only their domain wherever they stand, and mobile numbers
// written as such (11 digits from 13-19, grouped or not, or '+' and a country code) wherever they
// stand, also between letters or signs; a longer run of digits is no mobile number. A number keeps
// its first 3 and last 4 digits. Records in memory keep the full values: this is for log lines only.
QString maskSecrets(const QString &text);

// "155****0001" for a mobile number (1 and ten more digits), the text itself otherwise: user names
// and the settings that hold one, in log lines.
QString maskMobileNumber(const QString &text);

// What a log line may show of a text from outside (a received message): at most maxChars characters of it, masked as
// by maskSecrets(), and when it was cut, its whole length. A number, address or secret cut in two at the end is left
// out rather than shown in part.
QString maskedExcerpt(const QString &text, int maxChars = 1024);

// What a log line shows of a message this program sends: a send may be large (a board's drawing sent in segments),
// so its lines hold an excerpt of at most this many characters and the whole length (maskedExcerpt).
constexpr int kSentTextLogChars = 512;
