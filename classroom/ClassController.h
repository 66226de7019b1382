// The class window's non-widget half: the class state, the clocks, the transports' upkeep, the engine
// switch and the received class messages, connected to the dispatcher and the engine event bus itself.
#pragma once

#include "classroom/ClassState.h"

#include <QObject>

#include <memory>

class ClassEngineSwitch;
class ClassReceivedMessages;
class ClassTimers;
class ClassTransportUpkeep;
class ClassWidget;

// Owned by the class window; lives on the GUI thread with it.
class ClassController : public QObject
{
    Q_OBJECT
public:
    explicit ClassController(ClassWidget &window);
    ~ClassController() override;

    // The class's messages and engine requests; the window calls it once from its own init.
    void connectMessages();

    // The class start's steps in their order around the window's own: the class record and run data
    // (false for ids that are no decimal ids), the transports and the engine kind, the recorders.
    bool openClass(const ClassInfoEntity &classInfo);
    void startTransports(const ClassInfoEntity &classInfo);
    void startRecorders(const ClassInfoEntity &classInfo);
    // Student: whether the API server's name resolves here, asked shortly after the window opens.
    void lookUpApiHost(QObject *parent);
    // The roster goes: the IM transport's adapter of it goes too.
    void releaseRoster();

    ClassState &state() { return m_state; }
    const ClassState &state() const { return m_state; }
    ClassTimers *timers() const { return m_timers.get(); }
    ClassTransportUpkeep *transportUpkeep() const { return m_upkeep.get(); }
    ClassEngineSwitch *engineSwitch() const { return m_engineSwitch.get(); }
    ClassReceivedMessages *receivedMessages() const { return m_received.get(); }

private:
    ClassState m_state;
    std::unique_ptr<ClassTimers> m_timers;
    std::unique_ptr<ClassTransportUpkeep> m_upkeep;
    std::unique_ptr<ClassEngineSwitch> m_engineSwitch;
    std::unique_ptr<ClassReceivedMessages> m_received;
};
