#include "platform/pdf/PdfEngineLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <QtDebug>

namespace platform {

namespace {

struct EngineState
{
    // Recursive: loading the plugin registers its engine on this thread while the lock is held.
    QRecursiveMutex mutex;
    PdfEngineCreate create = nullptr;
    PdfEngineRelease release = nullptr;
    PdfEngineDropRender dropRender = nullptr;
    bool loadTried = false;
    QString dir; // empty: the program's folder
};

EngineState &state()
{
    static EngineState s;
    return s;
}

} // namespace

bool registerPdfEngine(PdfEngineCreate create, PdfEngineRelease release, PdfEngineDropRender dropRender)
{
    EngineState &s = state();
    QMutexLocker lock(&s.mutex);
    s.create = create;
    s.release = release;
    s.dropRender = dropRender;
    return true;
}

MuPdfAPI *createPdfEngine()
{
    EngineState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.create == nullptr && !s.loadTried) {
        s.loadTried = true;
        // Never unloaded: documents made from it may live until the program ends.
        const QString dir = s.dir.isEmpty() ? QCoreApplication::applicationDirPath() : s.dir;
        QLibrary library(QDir(dir).filePath(QLatin1String(kPdfEnginePlugin)));
        if (!library.load())
            qWarning().noquote() << QStringLiteral("PDF engine not loaded: %1").arg(library.errorString());
        else if (s.create == nullptr)
            qWarning().noquote() << QStringLiteral("PDF engine %1 registered no engine").arg(library.fileName());
    }
    return s.create != nullptr ? s.create() : nullptr;
}

void setPdfEnginePluginDirForTesting(const QString &dir)
{
    EngineState &s = state();
    QMutexLocker lock(&s.mutex);
    s.dir = dir;
    s.loadTried = false;
}

void releasePdfEngine(MuPdfAPI *engine)
{
    EngineState &s = state();
    QMutexLocker lock(&s.mutex);
    if (engine != nullptr && s.release != nullptr)
        s.release(engine);
}

void dropPdfRender(MuPdfAPI *engine)
{
    EngineState &s = state();
    PdfEngineDropRender dropRender = nullptr;
    {
        // Not held while dropping: engines on several threads drop their own buffers at once.
        QMutexLocker lock(&s.mutex);
        dropRender = s.dropRender;
    }
    if (engine != nullptr && dropRender != nullptr)
        dropRender(engine);
}

} // namespace platform
