// Copies a folder tree into an emptied target on the worker thread it is moved to (the shipped H5 player).
#pragma once

#include <QObject>
#include <QString>

class CopyDirUtility : public QObject
{
    Q_OBJECT
public:
    CopyDirUtility(const QString &sourceDir, const QString &targetDir, QObject *parent = nullptr);

    // Copies one folder level and recurses. With overwrite an existing target file is replaced.
    // False only when the source folder is missing; single copy failures are not reported.
    static bool copyDir(const QString &sourceDir, const QString &targetDir, bool overwrite);
    // Removes everything in the folder, hidden entries too; links are removed, never followed.
    static void clearDir(const QString &dir);

public slots:
    // Empties or creates the target, then copies; reports nothing.
    void startCopyThread();
    // Copies into a folder beside the target and swaps it in by rename, so a reader never sees a
    // half-copied tree; the target stays as it was when the copy fails. Reports its end.
    void startCopyAndSwap();

signals:
    void signal_copyFinished(bool ok);

private:
    QString m_sourceDir;
    QString m_targetDir;
};
