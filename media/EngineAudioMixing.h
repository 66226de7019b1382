// A material's sound file mixed into the class audio by the engine, as the audio rows and the
// video players run it. Only a mix the engine accepted is stopped at the finish.
#pragma once

#include <QLabel>
#include <QString>

class EngineAudioMixing
{
public:
    enum class StopBy
    {
        ThisFile,
        AllFiles
    };

    QString filePath;
    bool onlyLocalHasVoice = false;
    bool started = false;

    // False when the engine refused the mix; an empty path is logged and starts nothing.
    bool start();
    void pause() const;
    void resume() const;
    void finish(StopBy stopBy);
};

// The player's position on the current-time label, with the position logs both players write;
// false for a position that is not past the start.
bool showPlayPosition(QLabel *curTimeLabel, qlonglong position);
