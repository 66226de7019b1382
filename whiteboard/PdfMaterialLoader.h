// Brings a board's PDF material onto disk and open: an earlier download, else the main URL, the back-up
// URL and the proxy in turn (see MaterialDownload), then the file opened on the board.
#pragma once

#include "whiteboard/MaterialDownload.h"

#include <functional>

class PdfMaterialLoader : public MaterialDownload
{
    Q_OBJECT
public:
    // Opens a local PDF on the board; false when it does not open.
    using OpenFile = std::function<bool(const QString &path)>;
    // Whether the board has a PDF engine to open files with.
    using HasEngine = std::function<bool()>;

    // announcesOpen: the loader tells when the material is open (the board whose opening the class waits for).
    PdfMaterialLoader(
        LoadingWidget *panel, OpenFile openFile, HasEngine hasEngine, bool announcesOpen, QObject *parent);
    void setAnnouncesOpen(bool on) { m_announcesOpen = on; }

    // Shows the material, from disk or by download.
    void loadPdfMaterial();
    bool isCompleteDownload() const { return m_downloadComplete; }
    QString materialFilePath() const { return m_materialPath; }

signals:
    // The material is downloaded and open (only a loader that announces it).
    void signal_completeDownload();

private:
    enum class Opened
    {
        Yes,
        Damaged,
        // No engine to open it with: the file may well be sound and stays.
        NoEngine,
    };
    // Opens the file; a file that does not open leaves the nothing-to-show pane, which says so when
    // the engine is missing.
    Opened openAndReport(const QString &path);

    LoadingWidget *m_panel;
    OpenFile m_openFile;
    HasEngine m_hasEngine;
    bool m_announcesOpen;
    bool m_downloadComplete = false;
    QString m_materialPath;
};
