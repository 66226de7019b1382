// The fake engine and registry the device-check tests run on: per-kind device lists, a journal of
// engine calls, a recorder double, a role file, and the stored choices cleared.
#pragma once

#include "rtc/AVSDK.h"
#include "rtc/AgoraDeviceMgr.h"
#include "tests/support/FakeSdkEngine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace pelto::test {

AVSDK::DeviceInfo deviceInfo(const QString &id, const QString &name);

// Records what it was asked to record; offers the inputs it was given. A recording ends as set: by
// default its file is written when it is stopped.
class FakeMicRecorder : public IMicRecorder
{
public:
    void record(const MicRecording &recording) override
    {
        recordings.append(recording);
        if (!failAtStart.isEmpty())
            ended(failAtStart);
        else if (startOnRecord)
            started();
    }
    void stop() override
    {
        ++stops;
        if (endOnStop)
            ended(failAtStop);
    }
    QVector<QPair<QString, QString>> audioInputs() const override { return inputs; }

    QVector<QPair<QString, QString>> inputs;
    QList<MicRecording> recordings;
    int stops = 0;
    QString failAtStart; // fails at once with this text
    bool startOnRecord = true; // false: the input is not recorded until started() is called
    QString failAtStop; // empty: written
    bool endOnStop = true; // false: the end never comes
};

class DeviceFixture
{
public:
    DeviceFixture();
    ~DeviceFixture();

    // Lists the engine hands out from now on; call before start().
    void setDevices(int kind, const QVector<AVSDK::DeviceInfo> &list) { script->devices[kind] = list; }
    // Engine group and proxy over the fakes (kind 1), a fresh registry, a fresh recorder.
    void start();
    // The same over the program's engine of the kind (1 or 5) on its synthetic vendor engine, with
    // the synthetic devices; the fake recorder as in start().
    void startOnStandInEngine(int kind);
    // Writes a built-in settings file of the role (with a support number) and logs that user in.
    void useRole(bool student, const QString &uid = QStringLiteral("20001"));

    // Journal entries of one engine operation, as "<arguments>".
    QStringList calls(const QString &operation) const;
    QString lastCall(const QString &operation) const;
    static QString stored(int kind);
    // The toasts shown on a widget, by text.
    static QStringList toasts(const QWidget *widget);
    // The seconds a toast stays, from its closing timer.
    static int toastSeconds(const QWidget *widget, const QString &text);

    std::shared_ptr<FakeSdkScript> script;
    FakeMicRecorder *recorder = nullptr; // owned by the microphone manager

private:
    void useFakeRecorder();

    QTemporaryDir m_dir;
};

} // namespace pelto::test
