// Inflation of a gzip (or zlib) body held in memory.
#pragma once

#include <QByteArray>

// The largest inflated body accepted; a bigger one is refused rather than filling memory.
constexpr qint64 kGUncompressMaxBytes = qint64(256) * 1024 * 1024;

// The inflated bytes, or empty bytes when the input is shorter than 5 bytes, is not gzip or zlib
// data, ends before the end of its stream, or inflates past maxBytes.
QByteArray gUncompress(const QByteArray &data, qint64 maxBytes = kGUncompressMaxBytes);
