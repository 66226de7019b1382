#include "classroom/ClassRunData.h"

#include "core/Paths.h"
#include "core/PrivateFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// The ids come from the server and the roster: only plain names may become a file name, so nothing
// is ever written outside the folder.
bool isPlainId(const QString &id)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    return plain.match(id).hasMatch();
}

quint32 unsignedOf(const QString &text)
{
    bool ok = false;
    const uint number = text.toUInt(&ok);
    return ok ? number : 0;
}

QString runDataFolder()
{
    return joinPath(dataRootDir(), QStringLiteral("rundata"));
}

// The one line is short; a damaged file is read no further than this.
constexpr qint64 kMaxLineBytes = 64;

} // namespace

ClassRunData::ClassRunData(const QString &classId, const QString &uid)
    : m_classId(classId)
    , m_uid(uid)
{
    if (!isPlainId(classId) || !isPlainId(uid)) {
        qCritical().noquote() << QStringLiteral("run data not kept: unusable id, cid:%1, uid:%2").arg(classId, uid);
        return;
    }
    // What a user did in class is the user's own: folder and files are owner-only, like the logs.
    const QString folder = runDataFolder();
    PrivateFile::makeDir(folder);
    if (!QDir(folder).exists()) {
        qCritical() << "create dir error:" << folder;
        return;
    }
    auto file = std::make_unique<QFile>(joinPath(folder, classId + QLatin1Char('-') + uid));
    if (!PrivateFile::open(*file, QIODevice::ReadWrite)) {
        qCritical().noquote() << "open config data, cid:" << classId << ", uid" << uid;
        return;
    }
    m_file = std::move(file);
    read();
}

ClassRunData::~ClassRunData() = default;

QString ClassRunData::totalLeaveKey()
{
    return QStringLiteral("total-leave");
}

QString ClassRunData::lastLeaveKey()
{
    return QStringLiteral("last-leave");
}

QVariant ClassRunData::value(const QString &key, const QVariant &defaultValue) const
{
    if (key == totalLeaveKey())
        return QVariant(uint(m_totalLeave));
    if (key == lastLeaveKey())
        return QVariant(uint(m_lastLeave));
    return defaultValue;
}

void ClassRunData::setValue(const QString &key, const QVariant &value)
{
    quint32 *target = key == totalLeaveKey() ? &m_totalLeave : key == lastLeaveKey() ? &m_lastLeave : nullptr;
    if (target == nullptr)
        return;
    bool ok = false;
    const qulonglong number = value.toULongLong(&ok);
    // A negative or oversized number is no count of seconds this file can hold.
    *target = ok && number <= 0xffffffffULL && !(value.toLongLong() < 0) ? quint32(number) : 0;
}

void ClassRunData::read()
{
    m_totalLeave = 0;
    m_lastLeave = 0;
    if (m_file == nullptr) {
        qCritical() << "file not open";
        return;
    }
    if (!m_file->seek(0)) {
        qCritical() << "file reset error";
        return;
    }
    QString line = QString::fromUtf8(m_file->readLine(kMaxLineBytes));
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    const QStringList parts = line.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() < 2) {
        qInfo() << "file content error";
        return;
    }
    m_totalLeave = unsignedOf(parts.at(0));
    m_lastLeave = unsignedOf(parts.at(1));
}

void ClassRunData::save()
{
    if (m_file == nullptr) {
        qCritical() << "file not open";
        return;
    }
    // A whole new file renamed over the old one: a shorter line leaves no tail of the longer one
    // behind, and a crash while writing keeps the previous line.
    // The path again: a file opened from a descriptor keeps no name.
    QSaveFile out(joinPath(runDataFolder(), m_classId + QLatin1Char('-') + m_uid));
    // The new file takes the modes of the old one, which the constructor made owner-only.
    if (!out.open(QIODevice::WriteOnly)) {
        qCritical() << "file reset error";
        return;
    }
    out.write(QStringLiteral("%1,%2").arg(m_totalLeave).arg(m_lastLeave).toUtf8());
    if (!out.commit())
        qCritical() << "flush error";
}

void ClassRunData::close()
{
    if (m_file == nullptr)
        return;
    save();
    m_file->close();
    m_file.reset();
}
