// gzip compression of a body, for servers that answer with Content-Encoding gzip.
#pragma once

#include <QByteArray>

// A complete gzip stream (header, deflate data, trailer) of data.
QByteArray gzipCompress(const QByteArray &data);
