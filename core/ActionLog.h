// The action log: one line per user action or notable step, six comma-separated fields.
#pragma once

#include "core/LineLogFile.h"
#include "core/Singleton.h"

#include <QString>

class ActionLog : public LineLogFile
{
    PELTO_SINGLETON(ActionLog)

public:
    // Kinds of line, as passed to write().
    static constexpr int kError = 0;
    static constexpr int kNormal = 1;
    static constexpr int kClick = 2;
    static constexpr int kIm = 3;

    void actionError(const QString &name, const QString &info);
    void actionNormal(const QString &name, const QString &info);
    void actionClick(const QString &name, const QString &info);
    void actionIm(const QString &name, const QString &info);
    void write(int kind, const QString &info, const QString &name);

    // Fields 1 to 4 and their separators, ending in ",".
    QString linePrefix(int kind) const;

    // The text written for a kind; empty for an unknown kind.
    static QString kindText(int kind);

    ~ActionLog();

private:
    ActionLog();
};
