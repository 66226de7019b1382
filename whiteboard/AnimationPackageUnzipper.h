// Unpacks one H5 courseware package on the worker thread it is moved to: checks the zip's MD5, unzips it
// into a temporary folder beside the target and renames that folder into place only when every entry
// was written, so a half package never counts as unpacked.
#pragma once

#include <QObject>
#include <QString>

class AnimationPackageUnzipper : public QObject
{
    Q_OBJECT
public:
    // An empty expectedMd5 skips the check.
    AnimationPackageUnzipper(
        const QString &zipPath, const QString &targetDir, const QString &expectedMd5, QObject *parent = nullptr);

public slots:
    void unzip();

signals:
    // The zip's MD5 differs from the expected one; the zip has been deleted and nothing was unpacked.
    void signal_packageMismatch();
    void signal_unzipFinished(bool success);

private:
    bool unzipIntoPlace();

    QString m_zipPath;
    QString m_targetDir;
    QString m_expectedMd5;
};
