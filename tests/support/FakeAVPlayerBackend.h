// A scripted player back-end on virtual time: positions, the end and errors come when a test says.
#pragma once

#include "platform/media/IAVPlayerBackend.h"

#include <QStringList>

namespace pelto::test {

struct FakeAVPlayerScript
{
    qint64 durationMs = 60000;
    bool hasAudio = true;
    // Reports the end twice, as some back-ends do.
    bool repeatEnd = false;
};

class FakeAVPlayerBackend : public QtAV::IAVPlayerBackend
{
    Q_OBJECT
public:
    using Script = FakeAVPlayerScript;

    explicit FakeAVPlayerBackend(const Script &script = Script());

    // Moves virtual time on while playing: a position at every notify step, the end at the duration.
    void advance(qint64 ms);
    void failWith(QtAV::AVError::ErrorCode code, const QString &text);

    QStringList journal() const { return m_journal; }
    QString loadedFile() const { return m_file; }
    bool running() const { return m_running; }

    void load(const QString &localFile) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(qint64 ms) override;
    qint64 position() const override { return m_position; }
    qint64 duration() const override { return m_loaded ? m_script.durationMs : 0; }
    void setNotifyInterval(int ms) override { m_notifyInterval = ms; }
    bool hasAudio() const override { return m_loaded && m_script.hasAudio; }
    bool isMuted() const override { return m_muted; }
    void setMuted(bool muted) override;
    qreal volume() const override { return m_volume; }
    void setVolume(qreal volume) override;

private:
    Script m_script;
    QStringList m_journal;
    QString m_file;
    bool m_loaded = false;
    bool m_running = false;
    bool m_muted = false;
    qreal m_volume = 1.0;
    qint64 m_position = 0;
    qint64 m_sinceNotify = 0;
    int m_notifyInterval = 1000;
};

} // namespace pelto::test
