/*
 * Names the local socket and converts commands to and from byte frames. A frame is a little-endian
 * length, a command, a zero field and the payload, which may be a string map serialised by
 * QDataStream. A receiver can use peekLength() to learn the size of a frame, then hand exactly one
 * whole frame to decode().
 */
#include "core/LocalCmdFrame.h"

#include "core/LocalSocketDir.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QIODevice>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
// Pinned so that both ends serialise alike even when they run on different Qt versions.
const QDataStream::Version kStreamVersion = QDataStream::Qt_5_13;

void appendLe32(QByteArray &out, quint32 value)
{
    uchar raw[4];
    qToLittleEndian(value, raw);
    out.append(reinterpret_cast<const char *>(raw), 4);
}

// Does no bounds check: the caller makes sure that four bytes exist at offset.
quint32 readLe32(const QByteArray &data, int offset)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(data.constData() + offset));
}
} // namespace

QString LocalCmdFrame::serverName()
{
#ifdef Q_OS_UNIX
    return QStringLiteral("Quillora.%1").arg(::getuid());
#else
    return QStringLiteral("Quillora");
#endif
}

QString LocalCmdFrame::serverPath()
{
    return LocalSocketDir::socketPath(serverName());
}

QString LocalCmdFrame::serverName(const QString &installRoot)
{
    // A hash keeps the name short enough for a socket path, whatever the root's path.
    const QByteArray digest = QCryptographicHash::hash(QDir::cleanPath(installRoot).toUtf8(), QCryptographicHash::Sha1);
    // Sixteen hex digits are the first 8 bytes of the digest. Both ends must pass the same root,
    // as cleanPath() tidies separators and dots but does not resolve links.
    return serverName() + QLatin1Char('.') + QString::fromLatin1(digest.toHex().left(16));
}

QString LocalCmdFrame::serverPath(const QString &installRoot)
{
    return LocalSocketDir::socketPath(serverName(installRoot));
}

QByteArray LocalCmdFrame::encodeStringMap(const StringMap &map)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::ReadWrite);
    out.setVersion(kStreamVersion);
    out << map;
    return payload;
}

StringMap LocalCmdFrame::decodeStringMap(const QByteArray &payload)
{
    QDataStream in(payload);
    in.setVersion(kStreamVersion);
    StringMap map;
    in >> map;
    // A truncated payload drops the entries already read, so the caller never sees half a map.
    if (in.status() != QDataStream::Ok)
        return StringMap();
    return map;
}

QByteArray LocalCmdFrame::encode(quint32 command, const QByteArray &payload)
{
    QByteArray frame;
    frame.reserve(kHeaderSize + payload.size());
    // The length leaves out its own field, which is the count decode() compares with the frame
    // size.
    appendLe32(frame, quint32(kHeaderSize + payload.size() - kLengthFieldSize));
    appendLe32(frame, command);
    appendLe32(frame, 0);
    frame.append(payload);
    return frame;
}

QByteArray LocalCmdFrame::encode(quint32 command, const StringMap &map)
{
    return encode(command, encodeStringMap(map));
}

qint64 LocalCmdFrame::peekLength(const QByteArray &data)
{
    if (data.size() < kLengthFieldSize)
        return -1;
    // Read as signed, so a prefix of 0x80000000 or more comes out negative and fails the length
    // check in decode().
    return qint32(readLe32(data, 0));
}

// Refuses a frame with missing or trailing bytes, leaving both outputs untouched. Either pointer
// may be null, and the zero field is not looked at.
bool LocalCmdFrame::decode(const QByteArray &frame, quint32 *command, QByteArray *payload)
{
    if (frame.size() < 8)
        return false;
    const qint64 length = peekLength(frame);
    if (length != frame.size() - kLengthFieldSize || length <= 4)
        return false;
    if (command)
        *command = readLe32(frame, 4);
    if (payload)
        *payload = frame.size() > kHeaderSize ? frame.mid(kHeaderSize) : QByteArray();
    return true;
}
