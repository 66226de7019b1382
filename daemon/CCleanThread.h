// Removes old log material after an upload job: run folders of the Tencent SDK logs and logs that
// an earlier upload marked as sent.
#pragma once

#include <QDate>
#include <QString>
#include <QThread>

// Deletes a folder tree; a symbolic link is removed itself, its target is never touched. True when
// nothing failed and the folder is gone (or was not there).
bool removeDirRecursively(const QString &path);

class CCleanThread : public QThread
{
    Q_OBJECT

public:
    explicit CCleanThread(QObject *parent = nullptr);

    // "Today" for the age rule; a null date (the default) means the current date.
    void setToday(const QDate &today) { m_today = today; }

    // Stores the log folder and starts the thread.
    void start(const QString &logDirPath);

    void cleanTencentLogs();
    void cleanUploadedLogs();
    // Older than a week by the calendar: created 8 or more days before today.
    bool isOld(const QString &path) const;
    // The same rule for a given today (the upload job prunes by it too).
    static bool isOldOn(const QString &path, const QDate &today);

protected:
    void run() override;

private:
    QString m_logDirPath;
    QDate m_today;
};
