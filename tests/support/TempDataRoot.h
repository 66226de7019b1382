// A temporary home for one test process: HOME, the XDG folders and QSettings point into it.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace pelto::test {

class TempDataRoot
{
public:
    // Must run before the application object exists, so that nothing caches the real home.
    TempDataRoot();
    ~TempDataRoot();

    QString path() const { return m_dir.path(); }
    // The process-wide instance made by the test main, if any.
    static TempDataRoot *current();
    // Points QSettings' default paths into the temporary home (after QCoreApplication exists).
    void applySettingsPaths();

private:
    QTemporaryDir m_dir;
};

} // namespace pelto::test
