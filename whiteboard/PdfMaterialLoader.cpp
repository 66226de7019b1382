#include "whiteboard/PdfMaterialLoader.h"

#include "core/Paths.h"
#include "core/Translatelanguage.h"
#include "net/ApiHost.h"
#include "widgets/LoadingWidget.h"

#include <QFile>
#include <QtDebug>

namespace {

// The board's panel numbers: 1 nothing to show (with reload), 4 hidden.
constexpr int kPanelNothing = 1;
constexpr int kPanelHidden = 4;

} // namespace

PdfMaterialLoader::PdfMaterialLoader(
    LoadingWidget *panel, OpenFile openFile, HasEngine hasEngine, bool announcesOpen, QObject *parent)
    : MaterialDownload(panel, kPdfTexts, &courseResourceDir, parent)
    , m_panel(panel)
    , m_openFile(std::move(openFile))
    , m_hasEngine(std::move(hasEngine))
    , m_announcesOpen(announcesOpen)
{
    connect(this, &MaterialDownload::signal_downloaded, this, [this](const QString &, const QString &filePath) {
        qInfo().noquote() << QStringLiteral("<MaterialDownload> download %1 is success!").arg(filePath);
        openAndReport(filePath);
    });
    connect(this, &MaterialDownload::signal_reload, this, &PdfMaterialLoader::loadPdfMaterial);
}

void PdfMaterialLoader::loadPdfMaterial()
{
    QString path;
    if (findDownloadedMaterial(path)) {
        qInfo().noquote() << QStringLiteral("<MaterialDownload> already downloaded file, fileName:%1").arg(path);
        // Without an engine nothing opens: fetching again would only replace a sound file with itself.
        if (openAndReport(path) != Opened::Damaged)
            return;
        // A damaged file would be found again at every load: it goes, and the material is fetched once more.
        qWarning().noquote()
            << QStringLiteral("<MaterialDownload> downloaded file does not open, fetching again:%1").arg(path);
        QFile::remove(path);
    }
    // Every attempt goes over https: a PDF comes with no checksum to check a plain-http copy against.
    startDownload(toHttpsUrl(mainUrl()));
}

PdfMaterialLoader::Opened PdfMaterialLoader::openAndReport(const QString &path)
{
    if (!m_openFile || !m_openFile(path)) {
        const bool noEngine = m_hasEngine && !m_hasEngine();
        if (noEngine) {
            qCritical().noquote() << QStringLiteral("<MaterialDownload> no PDF engine, the file stays:%1").arg(path);
        } else {
            qCritical().noquote() << QStringLiteral("<MaterialDownload> file does not open:%1").arg(path);
        }
        if (m_panel) {
            if (noEngine)
                m_panel->setStateText(
                    Translatelanguage::instance()->translate(QStringLiteral("pdfEngineMissing"), 0), kPanelNothing);
            m_panel->setState(kPanelNothing);
        }
        return noEngine ? Opened::NoEngine : Opened::Damaged;
    }
    m_materialPath = path;
    if (m_panel)
        m_panel->setState(kPanelHidden);
    if (m_announcesOpen) {
        m_downloadComplete = true;
        emit signal_completeDownload();
    }
    return Opened::Yes;
}
