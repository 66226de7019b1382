// Keeps the teacher's board of one class in a file of her own, so that leaving the class, re-entering it or a
// restart of her program during the lesson finds every page's units as they stood, each with its owner.
//
// The file is a journal (BoardJournal): each unit filed on a kept board or taken away is one small record, so a
// change costs what the changed unit costs, however much the board holds. The keeper follows the boards' changes
// (BoardModel::signal_unitAdded, signal_unitsRemoved, signal_pageCleared) and what each page remembers the class
// removed (BoardModel::removedIds(), each time it grows, BoardCatchUp::removalsRemembered, a removal naming units the
// board never held included; restored before any catch-up starts), hands them to the journal a short while
// later and at once on flush(); the journal writes, reads back and rewrites the file on the work thread, never on the
// GUI thread, and the kept units are filed on a board a slice at a time. The file is removed when the class is over
// (finish()). GUI thread only.
#pragma once

#include "whiteboard/BoardJournal.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>
#include <memory>
#include <tuple>

class BoardModel;
class DrawLayer;

class BoardKeeper : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFormatVersion = BoardJournal::kVersion;
    // How long after a change it is handed to the journal; later changes within it go together.
    static constexpr int kWriteDelayMs = 250;
    // A kept board not written for this long belongs to a class that ended while its teacher was away (a class
    // lasts 25 minutes): the next keeper removes it.
    static constexpr qint64 kStaleSeconds = 24 * 3600;
    // Filing kept units on a board takes at most about this long at a time; the event loop runs between slices.
    static constexpr qint64 kRestoreSliceNs = 4 * 1000 * 1000;
    // The most bytes a kept record takes for each point of its unit: a unit counts at least two points (a text
    // fifty), and its record, ids and keys included, stays within this for each.
    static constexpr qint64 kMostBytesPerPoint = 128;

    // Who may draw on the class's boards and for how long: what a kept board may legally hold follows from it.
    struct Allowance
    {
        int members = 8; // the teacher and the students of the class
        int classSeconds = 25 * 60;
    };
    // A page holds at most each member's page allowance, the board what each member may send in the class, and the
    // file twice that (a journal is rewritten once it is twice its live records).
    static BoardJournal::Bounds boundsFor(const Allowance &allowance);

    // The file keeping the user's board in the class, under the data root; empty when an id cannot name a file.
    static QString pathFor(const QString &classId, const QString &uid);

    // Starts reading what the file keeps, off the GUI thread; a missing file keeps nothing. An unreadable one (too
    // big, not a kept board) is renamed aside with a warning line, and nothing of it is restored. Stale files beside
    // it are removed.
    BoardKeeper(const QString &path, const QString &classId, const Allowance &allowance, QObject *parent = nullptr);
    // With a class's usual allowance.
    BoardKeeper(const QString &path, const QString &classId, QObject *parent = nullptr);
    // Hands over what is not handed yet (unless the class is over); the journal rewrites the file with its live
    // records afterwards, off the GUI thread.
    ~BoardKeeper() override;

    QString path() const { return m_path; }

    // Follows the board's changes from now on, under the name (one for each of the class's boards).
    void keep(BoardModel *board, const QString &boardName);
    // Files the kept units of the material on the board's pages, in paint order, each with its owner, once they are
    // read, a slice at a time, after what the class removed from its pages; restored() tells when all are there.
    // Meanwhile the board starts no catch-up of a member (it would send a board without them), and what it hears
    // holds: a kept unit it holds by then, or one the class removed, or one of a page erased, is not filed again.
    // The board is kept under the name from now on. The file's last serial of the user's units is the floor of the
    // next ones.
    void restore(BoardModel *board, const QString &boardName, const QString &materialId);
    // Whether kept units (or what the class removed) are still to be filed on a board.
    bool isRestoring() const { return !m_restores.isEmpty(); }

    // Hands what is not handed yet to the journal now.
    void flush();
    // The class is over: the file goes, and nothing is kept or written any more.
    void finish();
    bool isFinished() const { return m_finished; }
    // Blocks until the journal has done all it was handed (tests, benchmarks).
    void waitWritten();

signals:
    // Every kept unit of the board's material is on the board (count: those filed).
    void restored(const QString &boardName, int count);

private:
    struct Followed
    {
        int key = 0;
        QString name;
        // The material it was restored with: its changes before it is told its own are of this one.
        QString materialId;
    };
    // One author's removals of one page, as the file kept them.
    struct KeptRemovals
    {
        int page = 0;
        QString author;
        SerialRanges serials;
    };
    struct Restore
    {
        QPointer<BoardModel> board;
        QString name;
        QString materialId;
        // What the class removed goes back first, then the units.
        QVector<KeptRemovals> removed;
        int nextRemoved = 0;
        QVector<BoardJournal::KeptUnit> units;
        int next = 0;
        // Kept units not filed again (see restore()).
        int dropped = 0;
        bool taken = false;
        // Pages erased on the board while its kept units are filed: those of them still to come stay away.
        QSet<int> erased;
    };

    static void removeStale(const QString &path);
    // Runs the task on the work thread, or here when that thread is not running (a shut-down under way).
    void post(std::function<void()> task);
    void onRead(const std::shared_ptr<BoardJournal::Kept> &kept);
    void fileSlice();
    // The kept units of the first restore that were not filed: their records go.
    void dropUnfiled(const QVector<quint64> &ids);
    void onUnitAdded(
        BoardModel *board, const QString &materialId, int page, int index, quint64 serial, const DrawLayer *unit);
    void onUnitsRemoved(BoardModel *board, const QVector<quint64> &serials);
    void onPageCleared(BoardModel *board, const QString &materialId, int page);
    // What the board remembers the class removed from the page grew (units went, or a removal named units it never
    // held): that is kept too.
    void onRemovalsChanged(BoardModel *board, const QString &materialId, int page);
    void changed(BoardJournal::Change &&change);

    // Shared with the tasks on the work thread, which may outlive the keeper.
    struct Link;

    const QString m_path;
    const QString m_classId;
    std::shared_ptr<BoardJournal> m_journal;
    std::shared_ptr<Link> m_link;
    QHash<const BoardModel *, Followed> m_followed;
    int m_lastBoardKey = 0;
    QVector<BoardJournal::Change> m_pending;
    // The pending change of each page's removal memory: board key, material, page -> index in m_pending.
    using PendingRemovals = std::tuple<int, QString, int>;
    QMap<PendingRemovals, int> m_pendingRemovals;
    QTimer m_writeSoon;
    bool m_finished = false;
    // What the file kept, once read; its units go to the boards being restored.
    std::shared_ptr<BoardJournal::Kept> m_kept;
    bool m_read = false;
    QList<Restore> m_restores;
    QTimer m_fileSlice;
    // While a kept unit is filed on a board, its change is what the journal holds already: it is bound to this id.
    const BoardModel *m_restoring = nullptr;
    quint64 m_restoringId = 0;
    // The last serial of the user's units handed to the journal.
    quint64 m_serialKept = 0;
};
