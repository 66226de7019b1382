/*
 * Each request is posted to a worker object living on the prefetch thread, and each finished image
 * is posted back to the prefetcher's own thread before it is emitted. Two counters decide what is
 * dropped: the ticket stops superseded requests before a render, the generation is compared both
 * before a render and at delivery.
 */
#include "whiteboard/PagePrefetcher.h"

#include "whiteboard/MaterialDoc.h"

#include <QMutexLocker>

PagePrefetcher::PagePrefetcher(MaterialDoc *document, QMutex *documentLock, QObject *parent)
    : QObject(parent)
    , m_document(document)
    , m_documentLock(documentLock)
{
    m_thread.setObjectName(QStringLiteral("PagePrefetcher"));
    m_worker = new QObject;
    // Created without a parent, as Qt does not move an object that has one to another thread.
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
}

PagePrefetcher::~PagePrefetcher()
{
    // Renders still queued are skipped: the document may go right after the prefetcher.
    ++m_generation;
    m_thread.quit();
    m_thread.wait();
}

void PagePrefetcher::request(const QList<int> &pages, float scale)
{
    const int generation = m_generation;
    const int ticket = ++m_latestRequest;
    QMetaObject::invokeMethod(m_worker, [this, pages, scale, generation, ticket] {
        const auto stale
            = [this, generation, ticket] { return m_latestRequest != ticket || m_generation != generation; };
        for (int page : pages) {
            // Checked before the lock is taken, so a superseded request never queues for it.
            if (stale())
                return;
            QImage image;
            {
                QMutexLocker lock(m_documentLock);
                // Waiting for the lock may have taken long, so staleness is tested again under it.
                if (stale() || !m_document->isOpened() || !m_document->renderPage(page, scale, &image, true))
                    continue;
            }
            QMetaObject::invokeMethod(
                this, [this, generation, page, scale, image] { delivered(generation, page, scale, image); },
                Qt::QueuedConnection);
        }
    });
}

void PagePrefetcher::cancel()
{
    // Generation stays the same, so an image already rendered is still delivered.
    ++m_latestRequest;
}

void PagePrefetcher::reset()
{
    ++m_generation;
}

void PagePrefetcher::delivered(int generation, int page, float scale, const QImage &image)
{
    if (generation == m_generation)
        emit rendered(page, scale, image);
}
