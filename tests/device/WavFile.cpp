/*
 * Reads 16-bit PCM WAV files by walking their chunks, measures the loudest sample and the pitch of
 * what was read, and writes sine tones. readWav() takes the format from the fmt chunk and needs it
 * before the data chunk; peak() and toneHz() then work on the samples. A file that cannot be
 * opened or has no RIFF/WAVE header gives a Wav with its zero defaults.
 */
#include "tests/device/WavFile.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QtEndian>

#include <cmath>

namespace pelto::test {

// Widening to int first lets -32768 count as 32768, which a qint16 cannot hold.
int Wav::peak() const
{
    int top = 0;
    for (qint16 sample : samples)
        top = qMax(top, std::abs(int(sample)));
    return top;
}

double Wav::toneHz() const
{
    if (seconds() <= 0)
        return 0;
    int crossings = 0;
    // Zero counts as positive; one second of 440 Hz gives about 880 sign changes, so 880 / 1 / 2 =
    // 440.
    for (int i = 1; i < samples.size(); ++i) {
        if ((samples.at(i - 1) < 0) != (samples.at(i) < 0))
            ++crossings;
    }
    return crossings / seconds() / 2;
}

Wav readWav(const QString &path)
{
    Wav wav;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return wav;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return wav;
    int at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qint64 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const char *body = bytes.constData() + at + 8;
        // A chunk that claims more bytes than the file holds is read only up to the file's end.
        const qint64 available = qMin<qint64>(size, bytes.size() - at - 8);
        if (id == "fmt " && available >= 16) {
            wav.channels = qFromLittleEndian<quint16>(body + 2);
            wav.sampleRate = int(qFromLittleEndian<quint32>(body + 4));
            wav.bits = qFromLittleEndian<quint16>(body + 14);
        } else if (id == "data" && wav.bits == 16) {
            for (qint64 i = 0; i + 1 < available; i += 2)
                wav.samples.append(qFromLittleEndian<qint16>(body + i));
        }
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 6 = 14 bytes.
        at += 8 + int(size + (size & 1));
    }
    return wav;
}

bool writeToneWav(const QString &path, double hz, double seconds, int sampleRate)
{
    const int count = int(seconds * sampleRate);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataBytes = quint32(count) * 2;
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(sampleRate) << quint32(sampleRate * 2) << quint16(2)
        << quint16(16); // PCM, mono, 16-bit
    out.writeRawData("data", 4);
    out << dataBytes;
    for (int i = 0; i < count; ++i)
        out << qint16(std::lround(16384 * std::sin(2 * M_PI * hz * i / sampleRate)));
    return out.status() == QDataStream::Ok;
}

} // namespace pelto::test
