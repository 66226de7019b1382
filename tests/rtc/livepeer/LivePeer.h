// A class member in a process of its own for the live media tests and the benchmark: an engine of
// one vendor kind on the live back-end that joins a channel and reports what it sees, one line per
// event. The lines and commands are the same for every kind; each kind's subclass maps its engine.
#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class QSocketNotifier;

// Lines on stdout:
//   joined | rejoined | lost | error <code> | user-joined <uid> | user-offline <uid> <reason>
//   frame <uid> <pattern 0|1> <latency ms or -1> <frames so far>   (at most every 250 ms per member)
//   level <uid> <0-255>                                            (remote members, every report)
//   stats <sent kbps> <sent fps> <rtt ms> <app cpu %>
//   remote <uid> <received kbps> <received fps>
// Commands on stdin: "video off", "video on", "audio off", "audio on", "leave", "quit".
class LivePeer : public QObject
{
    Q_OBJECT

public:
    LivePeer();
    ~LivePeer() override;

    // receiveOnly: joins with camera and microphone muted, as a pure viewer.
    virtual bool start(const std::string &channel, const std::string &key, uint32_t uid, bool receiveOnly) = 0;

protected:
    virtual void setVideo(bool on) = 0;
    virtual void setAudio(bool on) = 0;
    virtual void leave() = 0;

    static void say(const std::string &line);
    // Reads the sender's pattern and time stamp from a decoded I420 frame and says so.
    void reportFrame(uint32_t uid, const uint8_t *y, const uint8_t *u, const uint8_t *v, int strideY, int strideU,
        int strideV, int width, int height);

private:
    void readCommand();

    QSocketNotifier *m_stdin = nullptr;
    std::mutex m_mutex;
    struct Seen
    {
        uint64_t frames = 0;
        std::chrono::steady_clock::time_point lastSaid;
    };
    std::map<uint32_t, Seen> m_seen;
};
