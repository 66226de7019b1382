// Frames of the local command channel that carries commands from pelto to its helper daemon.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

using StringMap = QMap<QString, QString>;

// A frame is a 12-byte header (length, command, reserved; 32-bit little-endian each) and a
// payload holding one serialised string map. The length counts the bytes after its own field.
// Both ends build and read frames here, so the layout is decided in one place.
class LocalCmdFrame
{
public:
    enum Command : quint32
    {
        kUploadLog = 1, // everything the helper needs to pack and upload the logs
        kSetProcessName = 2, // the process the helper must watch
    };

    static constexpr int kHeaderSize = 12;
    static constexpr int kLengthFieldSize = 4;

    // The socket's name, per user.
    static QString serverName();
    // The socket's full path, in the user's private socket folder (LocalSocketDir); both ends
    // connect or listen by it. Empty when the user has no safe folder.
    static QString serverPath();
    // The same per install root: the programs of one root and their helper meet on it, and those of
    // another root never do. Both ends pass the root their own program folder lies in.
    static QString serverName(const QString &installRoot);
    static QString serverPath(const QString &installRoot);

    // The payload: QDataStream at Qt 5.13 settings (big-endian). Pinned explicitly so that a
    // program built with a newer Qt still writes what an older peer reads.
    static QByteArray encodeStringMap(const StringMap &map);
    // An unreadable payload gives an empty map.
    static StringMap decodeStringMap(const QByteArray &payload);

    static QByteArray encode(quint32 command, const QByteArray &payload);
    static QByteArray encode(quint32 command, const StringMap &map);

    // The length field at the start of data; -1 when fewer than 4 bytes are there.
    static qint64 peekLength(const QByteArray &data);
    // Splits one whole frame. False when it is shorter than 8 bytes, when its length field does
    // not match its size, or when nothing follows the length but the command (length 4 or less).
    static bool decode(const QByteArray &frame, quint32 *command, QByteArray *payload);
};
