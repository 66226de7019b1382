// Renders the pages next to the shown one on a thread of its own, with a document of its own over the
// same file, so that turning to them finds them rendered and the GUI thread does not wait for the
// PDF engine.
#pragma once

#include <QImage>
#include <QObject>
#include <QThread>

#include <memory>

class MaterialDoc;

class PagePrefetcher : public QObject
{
    Q_OBJECT

public:
    // Takes the document it renders with; it is used only on the prefetcher's thread.
    explicit PagePrefetcher(std::unique_ptr<MaterialDoc> document, QObject *parent = nullptr);
    ~PagePrefetcher() override;

    // Opens the file for the coming requests; pages of the file before are no longer delivered.
    void open(const QString &path);
    // Renders the pages at the scale, in order, after the requests already asked; a page beyond the
    // document is skipped.
    void request(const QList<int> &pages, float scale);
    // Forgets the file: requests still running deliver nothing.
    void close();

signals:
    // On the prefetcher's owner's thread.
    void rendered(int page, float scale, const QImage &image);
    // Every request asked so far has been handled.
    void idle();

private:
    void delivered(int generation, int page, float scale, const QImage &image);
    void finished(int generation, int pending);

    QThread m_thread;
    QObject *m_worker = nullptr; // lives on m_thread
    std::shared_ptr<MaterialDoc> m_document; // touched only on m_thread
    int m_generation = 0; // which open() the deliveries belong to
    int m_pending = 0;
};
