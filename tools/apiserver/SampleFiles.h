// The files the sample data names: drawn PDFs and pictures, the generated tone and video, H5 packages.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

// Contents are made on first use and then kept, so every answer of one run serves the same bytes and
// the checksums in the sample data stay true. Needs a QGuiApplication (fonts for the drawings).
class SampleFiles
{
public:
    // Length of every audio file, in seconds; the build makes the media folder's files this long.
    static constexpr int kAudioSeconds = 20;

    void setNames(const QSet<QString> &names) { m_names = names; }
    bool contains(const QString &name) const { return m_names.contains(name); }
    // Empty for a name the sample data does not have.
    QByteArray content(const QString &name);
    QString md5(const QString &name);
    static bool isAudio(const QString &name);
    static bool isMedia(const QString &name);
    // A name with "-long." plays kLongAudioTimes as long; the server gives no duration for one with
    // "-no-length.".
    static constexpr int kLongAudioTimes = 6;
    static int audioSeconds(const QString &name);
    static bool hasKnownDuration(const QString &name);
    static bool isPage(const QString &name);

private:
    static QByteArray make(const QString &name);

    QSet<QString> m_names;
    QHash<QString, QByteArray> m_cache;
};
