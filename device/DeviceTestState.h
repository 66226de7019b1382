// What the device test page and the wizard share: the answer and the chosen device per kind, the
// running engine tests, and the registry operations both run on a choice or an answer.
#pragma once

#include "core/EventRecord.h"
#include "rtc/DeviceEntry.h"

#include <QMap>
#include <QString>

#include <optional>

class QComboBox;

class DeviceTestState
{
public:
    bool inTestingSpeaker = false;
    bool inRecording = false;
    QMap<int, bool> results; // by device kind; unanswered reads false
    QMap<int, DeviceEntry> currentDevices; // by device kind; never chosen reads empty

    bool result(int kind) const { return results.value(kind, false); }
    // 1 when the kind's answer was yes, else -1: the hand-over's values.
    int stat(int kind) const { return result(kind) ? 1 : -1; }
    bool allOk() const;

    // The sound the speaker test plays, beside the program, by role.
    static QString testSoundPath();

    // The list's entry at index becomes the kind's choice and the engine's device.
    void chooseDevice(int kind, int index);
    void setTestResult(int kind, bool result);
    // Stores the kind's choice; the page also writes event 212 with the kind's list.
    void saveSelectedDevice(int kind, bool writeEvent);

    // Plays the test sound or stops it; logs the engine's answer.
    int startTestSound();
    int stopTestSound();

    // The microphone test: records from the chosen microphone with volume reports every
    // volumeIntervalMs, stops and frees the recorder, and plays the recording back (the engine's
    // answer).
    void startRecording(int volumeIntervalMs);
    void stopRecording();
    int playRecording();
};

// The list's entry at index becomes the kind's engine device (stored in the settings too when
// asked), with its action and log lines; nothing without a list for the kind.
std::optional<DeviceEntry> activateListedDevice(int kind, int index, bool store);

// The body of event 212: the chosen display name and every display name of the list, in order.
EventRecord deviceTestSetEvent(int kind, const QString &selected, const DeviceEntryList &list);
