#include "whiteboard/PagePrefetcher.h"

#include "whiteboard/MaterialDoc.h"

PagePrefetcher::PagePrefetcher(std::unique_ptr<MaterialDoc> document, QObject *parent)
    : QObject(parent)
    , m_document(std::move(document))
{
    m_thread.setObjectName(QStringLiteral("PagePrefetcher"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
}

PagePrefetcher::~PagePrefetcher()
{
    // The queued renders still run; the document outlives them since each holds it.
    m_thread.quit();
    m_thread.wait();
}

void PagePrefetcher::open(const QString &path)
{
    const int generation = ++m_generation;
    ++m_pending;
    std::shared_ptr<MaterialDoc> document = m_document;
    QMetaObject::invokeMethod(m_worker, [this, document, path, generation] {
        if (document)
            document->open(path, QString());
        QMetaObject::invokeMethod(
            this, [this, generation] { finished(generation, 1); }, Qt::QueuedConnection);
    });
}

void PagePrefetcher::request(const QList<int> &pages, float scale)
{
    const int generation = m_generation;
    ++m_pending;
    std::shared_ptr<MaterialDoc> document = m_document;
    QMetaObject::invokeMethod(m_worker, [this, document, pages, scale, generation] {
        for (int page : pages) {
            QImage image;
            if (!document || !document->isOpened() || !document->renderPage(page, scale, &image, true))
                continue;
            QMetaObject::invokeMethod(
                this, [this, generation, page, scale, image] { delivered(generation, page, scale, image); },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            this, [this, generation] { finished(generation, 1); }, Qt::QueuedConnection);
    });
}

void PagePrefetcher::close()
{
    ++m_generation;
    ++m_pending;
    std::shared_ptr<MaterialDoc> document = m_document;
    QMetaObject::invokeMethod(m_worker, [this, document] {
        if (document)
            document->close();
        QMetaObject::invokeMethod(
            this, [this] { finished(m_generation, 1); }, Qt::QueuedConnection);
    });
}

void PagePrefetcher::delivered(int generation, int page, float scale, const QImage &image)
{
    if (generation == m_generation)
        emit rendered(page, scale, image);
}

void PagePrefetcher::finished(int, int pending)
{
    m_pending -= pending;
    if (m_pending == 0)
        emit idle();
}
