// The pieces of pipeline text the live back-end's pipelines share: GStreamer's start, the source of
// the own picture and sound (the chosen devices or the test pattern and tone) and the sink the
// received or checked sound plays to.
#pragma once

#include "platform/rtc/webrtc/LiveMediaConfig.h"

#include <string>

struct _GstStructure;

namespace liveRtc {

// Starts GStreamer once per process; false with the reason when it cannot.
bool ensureGstreamer(std::string *error);

// A device id may go into a pipeline description only with the characters device paths and names
// use, so a setting cannot add elements.
bool safeDeviceId(const std::string &id);

// The camera as "v4l2src ... ! <caps>" or the test pattern as "videotestsrc ... ! <caps>", raw I420
// at the configured size and rate. False with the reason when no camera is found or its id is unsafe.
bool videoSourceText(const LiveMediaConfig &config, std::string *text, std::string *error);

// The microphone or the test tone, raw audio of any format.
bool audioSourceText(const LiveMediaConfig &config, std::string *text, std::string *error);

// The speaker listed beside the test pattern and tone: it plays nothing, so that a machine without
// sound output (a virtual display, a CI box) can still choose a speaker and join a class.
extern const char *const kSilentSpeakerId;

// Where sound is played: the chosen speaker, the default one, or nowhere (playout off or the silent
// speaker: a sink that keeps real time when sync is true).
std::string audioSinkText(const LiveMediaConfig &config, bool sync);

// A "level" element's message: its loudest channel's RMS, -60..0 dB mapped onto 0..255; -1 without one.
int levelOf(const _GstStructure *structure);

} // namespace liveRtc
