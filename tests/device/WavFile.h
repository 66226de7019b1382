// PCM WAV files of the sound-device tests: reading what a recorder wrote, and writing a tone.
#pragma once

#include <QString>
#include <QVector>

namespace pelto::test {

struct Wav
{
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    QVector<qint16> samples; // 16-bit files only, channels interleaved

    double seconds() const
    {
        return sampleRate > 0 && channels > 0 ? double(samples.size()) / channels / sampleRate : 0;
    }
    int peak() const;
    // The frequency of a mono tone from its zero crossings (about two per period).
    double toneHz() const;
};

// The chunks of a PCM WAV file; empty samples when it is not one.
Wav readWav(const QString &path);
// A mono 16-bit sine of the given frequency and length, at half of full scale.
bool writeToneWav(const QString &path, double hz, double seconds, int sampleRate = 44100);

} // namespace pelto::test
