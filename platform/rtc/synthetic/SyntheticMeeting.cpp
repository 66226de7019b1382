/*
 * Announces an engine's presence to other processes through small timestamp files, one per channel
 * and uid. enter() is called repeatedly to renew the file, leave() deletes it, and isPresent()
 * judges another member by the age of the time stored in its file. The path of the last marker
 * written is kept so that it can be removed later.
 */
#include "platform/rtc/synthetic/SyntheticMeeting.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace synthrtc {

namespace {

// Channel names become folder names: anything but a short plain name could leave the meeting folder.
bool isPlainName(const std::string &name)
{
    if (name.empty() || name.size() > 64)
        return false;
    for (const char c : name) {
        // Dots and slashes are not in the set, so "..", "a/b" and absolute paths are all refused.
        const bool plain
            = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
        if (!plain)
            return false;
    }
    return true;
}

} // namespace

SyntheticMeeting::SyntheticMeeting(std::string folder)
    : m_folder(std::move(folder))
{ }

std::string SyntheticMeeting::markerPath(const std::string &channel, uint32_t uid) const
{
    if (m_folder.empty() || !isPlainName(channel))
        return {};
    return m_folder + "/" + channel + "/" + std::to_string(uid);
}

void SyntheticMeeting::enter(const std::string &channel, uint32_t uid)
{
    const std::string path = markerPath(channel, uid);
    // A changed channel or uid, or an unusable name, removes the old marker first, so one object
    // keeps at most one.
    if (path != m_ownMarker)
        leave();
    if (path.empty())
        return;
    const QString file = QString::fromStdString(path);
    QDir().mkpath(QFileInfo(file).path());
    // The time of the refresh, written whole so a reader never sees half a marker.
    QSaveFile marker(file);
    if (!marker.open(QIODevice::WriteOnly))
        return;
    marker.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
    // Remembered only after a successful commit; if a refresh fails, leave() can still remove the
    // earlier marker.
    if (marker.commit())
        m_ownMarker = path;
}

void SyntheticMeeting::leave()
{
    if (!m_ownMarker.empty())
        QFile::remove(QString::fromStdString(m_ownMarker));
    m_ownMarker.clear();
}

bool SyntheticMeeting::isPresent(const std::string &channel, uint32_t uid) const
{
    const std::string path = markerPath(channel, uid);
    if (path.empty())
        return false;
    QFile marker(QString::fromStdString(path));
    if (!marker.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const qint64 refreshed = marker.read(32).trimmed().toLongLong(&ok);
    const qint64 age = QDateTime::currentMSecsSinceEpoch() - refreshed;
    // A time slightly ahead is accepted too, as the wall clock may be set back. With 5000 ms
    // allowed, an age of 4000 or -4000 passes and 6000 does not.
    return ok && age >= -kStaleMs && age <= kStaleMs;
}

} // namespace synthrtc
