// The file that keeps the teacher's board of one class: a journal where each unit filed or taken away is one small
// line, read back into units and rewritten with only the live units once it has grown to twice them. Runs on the
// work thread (BoardKeeper hands it everything), never on the GUI thread; its units are plain objects, filed on the
// boards by the keeper.
//
// The file: a header line {"version":2,"class":"<id>","serial":<last own serial>}, then one record a line:
//   {"op":"add","id":17,"board":"pdf","material":"701","page":0,"kind":305,"data":{...}}  a unit on top of the page,
//       or, with "below":<id>, under that unit when it is still there (a unit passed on into a page's paint order);
//   {"op":"remove","ids":[17,18]}                                                         units taken away;
//   {"op":"clear","board":"pdf","material":"701","page":0}                                 the page erased;
//   {"op":"removed","board":"pdf","material":"701","page":0,"removed":"1001:17+2"}          units the class removed
//       from the page, named class-wide (author and serials, as BoardManifest writes them): a member's board that
//       offers one again is refused it after a restart too. A rewritten file keeps them, one record an author;
//   {"op":"serial","last":1734489600123004}                                                 the last serial this
//       program gave its user's units: the next run gives none of them again, whatever its clock says. A rewritten
//       file keeps it in the header.
// "kind" and "data" are the class's own record of the unit (a 305 or a 304, with its author), in the board's
// relative coordinates; a square, a circle and an arrow keep their own kind (4, 6, 7) and points there. What the
// record of a text leaves out is beside it when it differs from a new text's: "lines" (the line slots of a text
// kept cut), "weight" and "style" (its font's). A bad record (not JSON, not a record) loses itself alone. A file of
// version 1 (one JSON object of the whole board) is still read, and rewritten as a journal.
#pragma once

#include "protocol/DrawUnitEntity.h"
#include "protocol/WBTextData.h"
#include "whiteboard/BoardManifest.h"
#include "whiteboard/BoardMessages.h"

#include <QAtomicInt>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

#include <list>
#include <memory>

class DrawLayer;
class LogSummary;
class QJsonObject;
class QJsonValue;

class BoardJournal
{
public:
    static constexpr int kVersion = 2;
    // The most bytes one record line takes: a unit holds at most 5,000 points or 2,000 characters.
    static constexpr qint64 kMostLineBytes = 1024 * 1024;
    // A journal is rewritten once it is twice its live records and at least this big.
    static constexpr qint64 kCompactFloorBytes = 64 * 1024;
    // A board of version 1 was never written past this.
    static constexpr qint64 kMostWholeBytes = 64LL * 1024 * 1024;

    // What the class may draw, which bounds what is read back: the points on one page, the points of the whole
    // board, the bytes of the file.
    struct Bounds
    {
        qint64 pagePoints = 0;
        qint64 boardPoints = 0;
        qint64 fileBytes = 0;
    };

    // One change of a board, as the keeper hands it over. `board` tells the followed boards apart; a unit is named
    // by its board's serial, which the journal maps to the record's id.
    struct Change
    {
        enum Kind
        {
            Add, // name, material, page, serial, below (0: on top), kind, entity or text
            Bind, // a kept unit filed on a board again: serial -> id
            Remove, // serials
            Clear, // name, material, page
            Removed, // name, material, page, removed: what the board remembers the class removed from the page
            Drop, // id: a kept unit that is not filed again (its board holds it already, or the class removed it)
            Serial // serial: the last serial the program gave its user's units
        };
        Kind kind = Add;
        int board = 0;
        QString name;
        QString material;
        int page = 0;
        quint64 serial = 0;
        quint64 below = 0;
        quint64 id = 0;
        int recordKind = 0;
        DrawUnitEntity entity;
        WBTextData text;
        // A text's line slots and font, beyond its 304.
        int lineSlots = 1;
        int fontWeight = 75;
        int fontStyle = 0;
        QVector<quint64> serials;
        AuthorRanges removed;
    };
    // Fills the change's record of the unit (kind, entity or text, and what their records leave out) as it stands on
    // the page; false for a unit of no kind a record keeps.
    static bool describe(const DrawLayer &unit, const BoardMessages::Page &where, Change *change);

    // A kept unit read back, owned by whoever holds it.
    struct KeptUnit
    {
        quint64 id = 0;
        int page = 0;
        DrawLayer *unit = nullptr;
    };
    // What the file kept: per board name and material, the units of its pages (page by page, in paint order).
    struct Kept
    {
        Kept() = default;
        Kept(const Kept &) = delete;
        Kept &operator=(const Kept &) = delete;
        ~Kept();
        QVector<KeptUnit> take(const QString &name, const QString &material);
        QMap<int, AuthorRanges> takeRemoved(const QString &name, const QString &material);
        QHash<QString, QHash<QString, QVector<KeptUnit>>> boards;
        // Per board name and material, what the class removed from its pages.
        QHash<QString, QHash<QString, QMap<int, AuthorRanges>>> removed;
        // The last serial the program gave its user's units when it wrote the file (0: not kept).
        quint64 lastSerial = 0;
    };

    BoardJournal(const QString &path, const QString &classId, const Bounds &bounds);
    ~BoardJournal();
    BoardJournal(const BoardJournal &) = delete;
    BoardJournal &operator=(const BoardJournal &) = delete;

    // Reads the file (a missing one keeps nothing); one that is no kept board of the class (its header) is set aside
    // with a warning line and nothing of it is read. A torn last record (the program ended while writing it) is
    // dropped with a warning; records that cannot be read anywhere else are dropped alone, with one warning, and the
    // file is rewritten without them. From then on the journal follows the file.
    std::unique_ptr<Kept> read();
    // Writes the changes as records and rewrites the file once it is twice its live records.
    void apply(const QVector<Change> &changes);
    // Rewrites the file with only its live records.
    void compact();
    // The class is over: the file goes, and nothing is written any more. Callable from any thread; the work in
    // flight stops writing at its next step.
    void finish();
    // Lets go of the file (after finish()).
    void close() { m_file.close(); }
    bool isFinished() const { return m_finished.loadAcquire() != 0; }

    // For tests and benchmarks: the live records and the bytes the file holds.
    int liveRecords() const { return int(m_live.size()); }
    qint64 fileBytes() const { return m_fileBytes; }

    // The unit a record describes (its kind and data, and what is beside them), owned by its author, and its
    // 0-based page; null when it gives none.
    static DrawLayer *unitOf(const QJsonObject &record, int *page, LogSummary *log);
    // A record as one line of the file: every text in it reads back as it was (with Qt's writer, a U+FEFF that
    // starts a text, an id or a font name would not: its parser drops it).
    static QByteArray recordLine(const QJsonObject &record);

private:
    struct PageKey
    {
        QString board;
        QString material;
        int page = 0;
        bool operator==(const PageKey &other) const
        {
            return page == other.page && board == other.board && material == other.material;
        }
    };
    friend uint qHash(const PageKey &key, uint seed)
    {
        return qHash(key.board, seed) ^ qHash(key.material) ^ uint(key.page);
    }
    struct Entry
    {
        PageKey key;
        std::list<quint64>::iterator at;
        qint64 offset = 0;
        qint64 length = 0;
        QPair<int, quint64> bound {0, 0};
        int points = 0;
    };
    using Units = QHash<quint64, DrawLayer *>;

    void setAside(const QString &why);
    // False when the file was set aside; unreadable counts the records that could not be read or shown.
    bool readJournal(QFile &file, Units &units, LogSummary &log, int *unreadable);
    bool readWhole(const QJsonObject &root, Units &units, LogSummary &log);
    // Files a record in the index; units (when given) gets its unit. False for a record that cannot be filed.
    bool replay(const QJsonObject &record, qint64 offset, qint64 length, Units *units, LogSummary *log);
    void addLive(quint64 id, const PageKey &key, quint64 belowId, qint64 offset, qint64 length, int points);
    void removeLive(quint64 id, Units *units);
    void clearLive(const PageKey &key, Units *units);
    // Adds the author's serials to what the page remembers removed, within the bounds a board remembers them in;
    // false past them.
    bool remember(const PageKey &key, const QString &author, const SerialRanges &serials);
    QByteArray removedLine(const PageKey &key, const QString &author, const SerialRanges &serials) const;
    // The bytes the live records and the removals take in a rewritten file.
    qint64 keptBytes();
    // Whether the file is twice what a rewrite keeps, and worth rewriting.
    bool outgrown() { return m_fileBytes > 2 * keptBytes() && m_fileBytes > kCompactFloorBytes; }
    // Works out again what the changed authors' removal records take in a rewritten file.
    void countRemovalBytes();
    QByteArray line(const Change &change, quint64 id, quint64 belowId) const;
    bool openForAppend();
    bool append(const QByteArray &bytes);
    // Writes the header and the live records, each as text holds it (or, when null, as read from the file), and
    // replaces the file with it.
    bool rewrite(const QHash<quint64, QByteArray> *texts);
    QByteArray header() const;

    const QString m_path;
    const QString m_classId;
    const Bounds m_bounds;
    QAtomicInt m_finished {0};
    QFile m_file;
    QHash<PageKey, std::list<quint64>> m_pages;
    QHash<quint64, Entry> m_live;
    QHash<QPair<int, quint64>, quint64> m_bound;
    // What the class removed, by page: kept through rewrites.
    QHash<PageKey, AuthorRanges> m_removed;
    // The bytes each author's removal record of a page takes in a rewritten file, their sum, and the authors whose
    // memory changed since it was counted.
    QHash<PageKey, QHash<QString, qint64>> m_removalLineBytes;
    QHash<PageKey, QSet<QString>> m_removalsChanged;
    qint64 m_removalBytes = 0;
    quint64 m_lastSerial = 0;
    quint64 m_lastId = 0;
    qint64 m_fileBytes = 0;
    qint64 m_liveBytes = 0;
    bool m_broken = false; // the file could not be written: nothing more is appended to it
};
