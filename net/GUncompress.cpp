/*
 * Inflates the whole input in one loop, 1024 bytes of output at a time, and appends each piece to
 * the result. Any failure frees the zlib state and returns empty bytes, so a caller never gets a
 * partial body.
 */
#include "net/GUncompress.h"

#include <QDebug>

#include <zlib.h>

QByteArray gUncompress(const QByteArray &data, qint64 maxBytes)
{
    if (data.size() < 5) {
        qCritical("gUncompress: Input data is truncated");
        return QByteArray();
    }

    // Zeroed allocator fields make zlib use its default allocation functions; they have to be set
    // before inflateInit2.
    z_stream stream {};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    // 15 window bits, plus 32: detect a gzip or zlib header by itself.
    int ret = inflateInit2(&stream, 15 + 32);
    if (ret != Z_OK) {
        qCritical().noquote() << QStringLiteral("inflateInit2 from stream failure, ret:%1").arg(ret);
        return QByteArray();
    }

    QByteArray result;
    char buffer[1024];
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof(buffer);
        ret = inflate(&stream, Z_NO_FLUSH);
        if (ret == Z_NEED_DICT)
            ret = Z_DATA_ERROR;
        // Z_BUF_ERROR here means no progress was possible: the input ended inside the stream.
        if (ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR || ret == Z_BUF_ERROR) {
            inflateEnd(&stream);
            qCritical().noquote() << QStringLiteral("occur error while uncompress, ret:%1").arg(ret);
            return QByteArray();
        }
        // Bytes written in this round: 1024 less the space left. A 2500 byte body gives 1024, 1024
        // and 452.
        const qint64 produced = qint64(sizeof(buffer)) - stream.avail_out;
        // Checked before appending, so the result never grows past maxBytes; a body of exactly
        // maxBytes is accepted.
        if (qint64(result.size()) + produced > maxBytes) {
            inflateEnd(&stream);
            qCritical("gUncompress: inflated data exceeds %lld bytes", maxBytes);
            return QByteArray();
        }
        result.append(buffer, int(produced));
        if (ret == Z_STREAM_END)
            break;
        // Used-up input alone is no proof of truncation: with a full buffer zlib may still hold
        // output, so the loop goes round again.
        if (stream.avail_in == 0 && stream.avail_out != 0) {
            // Everything was read and the stream did not end: a truncated body.
            inflateEnd(&stream);
            qCritical().noquote() << QStringLiteral("occur error while uncompress, ret:%1").arg(Z_BUF_ERROR);
            return QByteArray();
        }
    }
    inflateEnd(&stream);
    qInfo("uncompress from gzip stream success.");
    return result;
}
