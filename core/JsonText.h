// Parsing of JSON texts that others wrote: classroom messages, server answers.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

// Whether an object anywhere in the text holds one key twice. Keys are compared as the JSON parser stores them, so
// every spelling of one key is that key: escapes of any case, surrogate pairs written raw or escaped, a byte order
// mark raw or escaped, and a lone surrogate escaped in one key where the other, written without escapes, has U+FFFD.
// A text that is not well-formed answers false, and the JSON parser then reports it.
bool jsonHasDuplicateKeys(const QByteArray &json);

// QJsonDocument::fromJson, except that a text with a key twice in one object, or with a raw NUL byte (never
// JSON), is refused as IllegalValue. Qt 5.15's parser keeps only the last of such values and never frees an
// object or array it dropped, so every such message would cost memory for the rest of the run; it takes two
// keys of one length that differ only after a raw NUL for one key. A refusal is a warning with the head of the text,
// and refusals that follow it within a few seconds are counted into one line, from whichever thread parses. An escaped
// NUL (\u0000) is a character like any other here: whoever reads an id from the result checks it.
QJsonDocument parseJsonText(const QByteArray &json, QJsonParseError *error = nullptr);
