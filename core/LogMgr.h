// The main log: every Qt message becomes one line of the log file; names and opens the run's three logs.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QFile;

class LogMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(LogMgr)

public:
    ~LogMgr() override;

    // Opens the three logs and routes every Qt message into the main log.
    void init() override;
    // Chooses new names and reopens the main, action and event logs.
    void openLogFiles();
    void closeLogFile();
    void flush();

    // Bare file names (no folder); empty until the first openLogFiles().
    QString mainLogFileName() const;
    QString actionLogFileName() const;
    QString eventLogFileName() const;

    void writeLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message);

    // The handler init() installs. A message raised while the calling thread is writing, or after
    // the manager has gone, is written to stderr instead.
    static void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    // Gives Qt back the handler that was installed before init(); waits for lines being written.
    void uninstallMessageHandler();

    // "%1 %2 - %3 - %4 - %5:%6 - %7" with every line feed turned into a blank.
    static QString formatLine(
        QtMsgType type, const QMessageLogContext &context, const QString &message, qint64 ms, qint64 threadId);
    static QString levelText(QtMsgType type);
    // "pelto_<version>_<possible id>_<date>.<suffix>", with a suffix no file of the log folder uses yet.
    static QString datedBaseName(const QString &date, qint64 nowMs, const QString &possibleId);

    // Tests only: called by the line writer, flush() and closeLogFile() while they hold the write lock.
    static void setWriteHookForTesting(std::function<void()> hook);

private:
    LogMgr();

    QString m_mainLogFileName;
    QString m_actionLogFileName;
    QString m_eventLogFileName;
    std::unique_ptr<QFile> m_file;
    QMutex m_writeMutex;
    QMutex m_initMutex;
    QMutex m_openMutex;
    // The names are read by the local command server's thread.
    mutable QMutex m_namesMutex;
};
