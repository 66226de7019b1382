// The recorder over the multimedia library; part of its plugin. The library's recorder lives on a
// thread of its own: making the first one loads the media framework's plugin registry and probes the
// inputs (seconds on a fresh user folder), and starting or stopping a recording opens and closes the
// device, so none of it may run on the caller's (the GUI) thread.
#pragma once

#include "platform/media/AudioRecorder.h"

#include <QHash>
#include <QThread>

namespace platform {

class RecorderWorker;

class QtAudioRecorder final : public IAudioRecorder
{
    Q_OBJECT
public:
    // Starts the thread and sets the library's recorder up on it at once, ahead of the first recording.
    explicit QtAudioRecorder(QObject *parent);
    ~QtAudioRecorder() override;

    void setOutputLocation(const QUrl &location) override;
    void setAudioInput(const QString &name) override;
    void setEncodingSettings(const AudioEncoderSettings &settings, const QString &container) override;
    void record() override;
    void stop() override;
    QStringList audioInputs() const override;
    QString audioInputDescription(const QString &name) const override;
    QString errorString() const override;

private:
    void takeInputs(const QStringList &names, const QStringList &descriptions);
    void takeStart(int serial);
    void takeEnd(int serial, const QString &error);

    QThread m_thread;
    RecorderWorker *m_worker; // lives on m_thread, deleted there when it ends
    QUrl m_location;
    QString m_input;
    AudioEncoderSettings m_settings;
    QString m_container;
    // Numbers the recordings, so that the end of one stopped earlier is not taken for the current one's.
    int m_serial = 0;
    QStringList m_inputs;
    QHash<QString, QString> m_descriptions;
    QString m_error;
};

} // namespace platform
