/*
 * Compresses a byte array into one gzip stream with a single zlib pass and returns an empty array
 * when zlib fails.
 */
#include "tests/support/httpserver/GzipCompress.h"

#include <zlib.h>

QByteArray gzipCompress(const QByteArray &data)
{
    z_stream stream {};
    // 15 window bits plus 16: a gzip header and trailer instead of zlib's.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH has room to end
    // the stream; the surplus is cut off afterwards.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int ret = deflate(&stream, Z_FINISH);
    const uLong written = stream.total_out;
    deflateEnd(&stream);
    if (ret != Z_STREAM_END)
        return QByteArray();
    out.resize(int(written));
    return out;
}
