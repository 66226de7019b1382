// Where players and recorders come from: the multimedia library and its sound stack are in a plugin
// beside the program (kMultimediaPlugin), loaded when the first one is made; code that links the
// plugin's objects registers them instead. When it cannot be loaded, what is made reports an error.
#pragma once

#include <QString>

#include <memory>

class QObject;

namespace QtAV {
class IAVPlayerBackend;
}

namespace platform {

class ISoundPlayer;
class IAudioRecorder;
class IAudioFileOutput;

struct MultimediaFactories
{
    QtAV::IAVPlayerBackend *(*createAVBackend)() = nullptr;
    ISoundPlayer *(*createSoundPlayer)(QObject *parent) = nullptr;
    IAudioRecorder *(*createAudioRecorder)(QObject *parent) = nullptr;
    IAudioFileOutput *(*createAudioFileOutput)(QObject *parent) = nullptr;
};

constexpr const char *kMultimediaPlugin = "pelto_multimedia";

// Called by the plugin's code when it is linked or loaded.
bool registerMultimedia(const MultimediaFactories &factories);

// Each loads the plugin the first time; a failed load (one warning) is not retried and gives an
// object that fails with an error when asked to play or record.
std::unique_ptr<QtAV::IAVPlayerBackend> createAVPlayerBackend();
ISoundPlayer *createSoundPlayer(QObject *parent);
IAudioRecorder *createAudioRecorder(QObject *parent);
IAudioFileOutput *createAudioFileOutput(QObject *parent);

// Frames reach the player through our own surface, so it needs no window or widget sink. Unless the
// user names one, names none: choosing one probes the window system's sinks (GL, DRM, Wayland), which
// blocks the creating thread for seconds where no graphics device answers. Runs before the first
// player; the program calls it at start-up, before any thread reads the environment.
void useSurfaceVideoOutputOnly();
constexpr char kNoWindowSink[] = "none";

// Tests: the folder the plugin is looked for in, in place of the program's; forgets a failed load.
void setMultimediaPluginDirForTesting(const QString &dir);

} // namespace platform
