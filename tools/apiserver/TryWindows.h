// Counts of wrong tries by key (a mobile, a caller), each in a window that begins with its first wrong try.
#pragma once

#include <QHash>
#include <QString>

// A key that had perKey wrong tries within windowSecs of the first of them takes no more until that window ends.
// At most `keys` keys are counted: beyond that the windows that ended go, else the one that began the earliest.
class TryWindows
{
public:
    TryWindows(int perKey, qint64 windowSecs, int keys);

    // Seconds until the key takes tries again; 0 when it takes them now.
    qint64 lockedFor(const QString &key, qint64 now);
    void noteWrong(const QString &key, qint64 now);

private:
    struct Window
    {
        qint64 sinceSecs = 0; // the first wrong try of the window
        int count = 0;
    };

    int m_perKey;
    qint64 m_windowSecs;
    int m_keys;
    QHash<QString, Window> m_windows;
};
