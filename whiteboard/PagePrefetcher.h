// Renders the pages next to the shown one on a thread of its own, with the board's own document, so
// that turning to them finds them rendered and the GUI thread does not wait for the PDF engine. One
// document serves both threads: every use of it, on either, holds the document's lock.
#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <atomic>

class MaterialDoc;

class PagePrefetcher : public QObject
{
    Q_OBJECT

public:
    // The document and its lock belong to the caller and outlive the prefetcher.
    PagePrefetcher(MaterialDoc *document, QMutex *documentLock, QObject *parent = nullptr);
    ~PagePrefetcher() override;

    // Renders the pages at the scale, in order; a page beyond the document is skipped. A request
    // replaces the ones before: their pages not rendered yet are never rendered (a zoom or a fast turn
    // leaves them unwanted, and each render holds the document's lock).
    void request(const QList<int> &pages, float scale);
    // Drops the requests asked so far: the owner is about to render on its own thread and should not
    // wait for the document's lock behind renders no one will show.
    void cancel();
    // The document was opened again or closed: requests asked before deliver nothing.
    void reset();

signals:
    // On the prefetcher's owner's thread.
    void rendered(int page, float scale, const QImage &image);

private:
    void delivered(int generation, int page, float scale, const QImage &image);

    QThread m_thread;
    QObject *m_worker = nullptr; // lives on m_thread
    MaterialDoc *const m_document;
    QMutex *const m_documentLock;
    // Which document the requests belong to; read on m_thread to skip renders no one will show.
    std::atomic<int> m_generation {0};
    // The latest request; read on m_thread before each render to skip the pages of older ones.
    std::atomic<int> m_latestRequest {0};
};
