#include "whiteboard/BoardKeeper.h"

#include "core/Paths.h"
#include "core/WorkThread.h"
#include "protocol/MessageTypes.h"
#include "whiteboard/BoardCatchUp.h"
#include "whiteboard/BoardMessages.h"
#include "whiteboard/BoardModel.h"
#include "whiteboard/BoardUnits.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/StrokeAllowance.h"
#include "whiteboard/TextUnit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSemaphore>
#include <QtDebug>

namespace {

// The ids come from the server and the roster: only plain names become a file name, so nothing is ever written
// outside the folder. Anchored whole: a `$` alone would also take a name ending in a line feed.
bool isPlainId(const QString &id)
{
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_]{1,64}")));
    return plain.match(id).hasMatch();
}

QString keptBoardsFolder()
{
    return joinPath(dataRootDir(), QStringLiteral("boards"));
}

} // namespace

// The keeper as the work thread's tasks see it: gone (null) once it is destroyed, and not destroyed while a task
// hands it something.
struct BoardKeeper::Link
{
    QMutex mutex;
    BoardKeeper *keeper = nullptr;
};

BoardJournal::Bounds BoardKeeper::boundsFor(const Allowance &allowance)
{
    const qint64 members = qMax(1, allowance.members);
    const qint64 seconds = qMax(0, allowance.classSeconds);
    BoardJournal::Bounds bounds;
    bounds.pagePoints = members * StrokeAllowance::kPagePoints;
    bounds.boardPoints = members * (StrokeAllowance::kReservePoints + StrokeAllowance::kPointsPerSecond * seconds);
    bounds.fileBytes = 2 * bounds.boardPoints * kMostBytesPerPoint + BoardJournal::kMostLineBytes;
    return bounds;
}

QString BoardKeeper::pathFor(const QString &classId, const QString &uid)
{
    if (!isPlainId(classId) || !isPlainId(uid))
        return QString();
    return joinPath(keptBoardsFolder(), classId + QLatin1Char('-') + uid + QStringLiteral(".json"));
}

BoardKeeper::BoardKeeper(const QString &path, const QString &classId, const Allowance &allowance, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_classId(classId)
    , m_journal(std::make_shared<BoardJournal>(path, classId, boundsFor(allowance)))
    , m_link(std::make_shared<Link>())
{
    m_link->keeper = this;
    m_writeSoon.setSingleShot(true);
    m_writeSoon.setInterval(kWriteDelayMs);
    connect(&m_writeSoon, &QTimer::timeout, this, &BoardKeeper::flush);
    m_fileSlice.setSingleShot(true);
    m_fileSlice.setInterval(0);
    connect(&m_fileSlice, &QTimer::timeout, this, &BoardKeeper::fileSlice);
    const std::shared_ptr<BoardJournal> journal = m_journal;
    const std::shared_ptr<Link> link = m_link;
    post([journal, link, path] {
        removeStale(path);
        const std::shared_ptr<BoardJournal::Kept> kept(journal->read());
        QMutexLocker lock(&link->mutex);
        if (link->keeper == nullptr)
            return;
        BoardKeeper *keeper = link->keeper;
        QMetaObject::invokeMethod(
            keeper, [keeper, kept] { keeper->onRead(kept); }, Qt::QueuedConnection);
    });
}

BoardKeeper::BoardKeeper(const QString &path, const QString &classId, QObject *parent)
    : BoardKeeper(path, classId, Allowance(), parent)
{ }

BoardKeeper::~BoardKeeper()
{
    {
        QMutexLocker lock(&m_link->mutex);
        m_link->keeper = nullptr;
    }
    for (Restore &restore : m_restores) {
        for (int i = restore.next; i < restore.units.size(); ++i)
            delete restore.units.at(i).unit;
        if (restore.board)
            restore.board->holdCatchUps(false);
    }
    if (m_finished)
        return;
    flush();
    // The class is left: the journal keeps only the live records, rewritten off the GUI thread.
    const std::shared_ptr<BoardJournal> journal = m_journal;
    post([journal] { journal->compact(); });
}

void BoardKeeper::post(std::function<void()> task)
{
    if (!WorkThread::instance()->post(task))
        task();
}

// ---- following the boards -----------------------------------------------------------------------

void BoardKeeper::keep(BoardModel *board, const QString &boardName)
{
    if (board == nullptr || m_followed.contains(board))
        return;
    m_followed.insert(board, Followed {++m_lastBoardKey, boardName, QString()});
    connect(board, &BoardModel::signal_unitAdded, this,
        [this, board](const QString &materialId, int page, int index, quint64 serial, const DrawLayer *unit) {
            onUnitAdded(board, materialId, page, index, serial, unit);
        });
    connect(board, &BoardModel::signal_unitsRemoved, this,
        [this, board](const QString &, int, const QVector<quint64> &serials) { onUnitsRemoved(board, serials); });
    connect(board, &BoardModel::signal_pageCleared, this,
        [this, board](const QString &materialId, int page) { onPageCleared(board, materialId, page); });
    // Whatever adds to what the board remembers the class removed, a removal naming units it never held included.
    connect(&board->catchUps(), &BoardCatchUp::removalsRemembered, this,
        [this, board](int page) { onRemovalsChanged(board, board->boardPage(page).materialId, page); });
    connect(board, &QObject::destroyed, this, [this, board] { m_followed.remove(board); });
}

void BoardKeeper::restore(BoardModel *board, const QString &boardName, const QString &materialId)
{
    if (board == nullptr)
        return;
    keep(board, boardName);
    m_followed[board].materialId = materialId;
    // A member caught up now would get the board without its kept units.
    board->holdCatchUps(true);
    Restore restore;
    restore.board = board;
    restore.name = boardName;
    restore.materialId = materialId;
    m_restores.append(restore);
    if (m_read)
        m_fileSlice.start();
}

void BoardKeeper::onRead(const std::shared_ptr<BoardJournal::Kept> &kept)
{
    m_kept = kept;
    m_read = true;
    if (kept) {
        // A clock set back since then gives none of the serials the board holds again.
        UnitId::keepOwnSerialsAbove(kept->lastSerial);
        m_serialKept = qMax(m_serialKept, kept->lastSerial);
    }
    if (!m_restores.isEmpty())
        m_fileSlice.start();
}

void BoardKeeper::fileSlice()
{
    QElapsedTimer timer;
    timer.start();
    const auto sliceOver = [&timer] { return timer.nsecsElapsed() >= kRestoreSliceNs; };
    while (!m_restores.isEmpty()) {
        Restore &restore = m_restores.first();
        if (!restore.taken) {
            if (m_kept) {
                restore.units = m_kept->take(restore.name, restore.materialId);
                const QMap<int, AuthorRanges> removed = m_kept->takeRemoved(restore.name, restore.materialId);
                for (auto page = removed.cbegin(); page != removed.cend(); ++page) {
                    for (auto author = page->cbegin(); author != page->cend(); ++author)
                        restore.removed.append(KeptRemovals {page.key(), author.key(), author.value()});
                }
            }
            restore.taken = true;
        }
        BoardModel *board = restore.board;
        // What the class removed comes back first, an author's memory of a page at a time: a member's board that
        // offers one of them again (its catch-up answer, a resend) is refused it, and the teacher's catch-ups tell
        // the members it is gone.
        while (board != nullptr && restore.nextRemoved < restore.removed.size()) {
            KeptRemovals &removed = restore.removed[restore.nextRemoved++];
            board->rememberRemoved(removed.page, AuthorRanges {{removed.author, removed.serials}});
            removed.serials = SerialRanges();
            if (sliceOver()) {
                m_fileSlice.start();
                return;
            }
        }
        QVector<quint64> dropped;
        while (board != nullptr && restore.next < restore.units.size()) {
            const BoardJournal::KeptUnit kept = restore.units.at(restore.next);
            restore.units[restore.next].unit = nullptr;
            ++restore.next;
            // What the board heard meanwhile holds: a unit it got again is not filed twice, and one the class removed
            // or erased stays away.
            const UnitId id = kept.unit->unitId();
            const BoardUnits &units = board->units();
            if (restore.erased.contains(kept.page)
                || (id.isSet()
                    && (units.holds(kept.page, kept.unit->ownerId(), id)
                        || units.isRemoved(kept.page, kept.unit->ownerId(), id.serial)))) {
                delete kept.unit;
                dropped.append(kept.id);
            } else {
                m_restoring = board;
                m_restoringId = kept.id;
                board->addUnit(kept.page, kept.unit);
                m_restoring = nullptr;
            }
            if (sliceOver() && restore.next < restore.units.size()) {
                dropUnfiled(dropped);
                m_fileSlice.start();
                return;
            }
        }
        dropUnfiled(dropped);
        for (int i = restore.next; i < restore.units.size(); ++i)
            delete restore.units.at(i).unit;
        const QString name = restore.name;
        const int count = board != nullptr ? restore.next - restore.dropped : 0;
        if (board != nullptr)
            board->holdCatchUps(false);
        m_restores.removeFirst();
        qInfo().noquote() << QStringLiteral("<WhiteBoard> kept board %1 restored: %2 units").arg(name).arg(count);
        emit restored(name, count);
    }
}

void BoardKeeper::dropUnfiled(const QVector<quint64> &ids)
{
    if (!m_restores.isEmpty())
        m_restores.first().dropped += ids.size();
    for (const quint64 id : ids) {
        BoardJournal::Change change;
        change.kind = BoardJournal::Change::Drop;
        change.id = id;
        changed(std::move(change));
    }
}

void BoardKeeper::onUnitAdded(
    BoardModel *board, const QString &materialId, int page, int index, quint64 serial, const DrawLayer *unit)
{
    if (m_finished || page < 0 || unit == nullptr)
        return;
    const auto followed = m_followed.constFind(board);
    if (followed == m_followed.constEnd())
        return;
    BoardJournal::Change change;
    change.board = followed->key;
    change.serial = serial;
    if (board == m_restoring) {
        // A kept unit filed again: the journal holds it already, under its id.
        change.kind = BoardJournal::Change::Bind;
        change.id = m_restoringId;
        changed(std::move(change));
        return;
    }
    change.kind = BoardJournal::Change::Add;
    change.name = followed->name;
    change.material = materialId.isEmpty() ? followed->materialId : materialId;
    change.page = page;
    // Filed under others (a unit passed on into the page's paint order): it goes under the one now above it.
    change.below = board->serialOf(board->pageUnits(page).value(index + 1));
    const BoardMessages::Page where {m_classId, change.material, page, board->surfaceSize()};
    if (!BoardJournal::describe(*unit, where, &change))
        return;
    changed(std::move(change));
}

void BoardKeeper::onUnitsRemoved(BoardModel *board, const QVector<quint64> &serials)
{
    const auto followed = m_followed.constFind(board);
    if (m_finished || followed == m_followed.constEnd() || serials.isEmpty())
        return;
    BoardJournal::Change change;
    change.kind = BoardJournal::Change::Remove;
    change.board = followed->key;
    change.serials = serials;
    changed(std::move(change));
}

void BoardKeeper::onPageCleared(BoardModel *board, const QString &materialId, int page)
{
    const auto followed = m_followed.constFind(board);
    if (m_finished || followed == m_followed.constEnd() || page < 0)
        return;
    for (Restore &restore : m_restores) {
        if (restore.board == board)
            restore.erased.insert(page);
    }
    BoardJournal::Change change;
    change.kind = BoardJournal::Change::Clear;
    change.board = followed->key;
    change.name = followed->name;
    change.material = materialId.isEmpty() ? followed->materialId : materialId;
    change.page = page;
    changed(std::move(change));
}

void BoardKeeper::onRemovalsChanged(BoardModel *board, const QString &materialId, int page)
{
    const auto followed = m_followed.constFind(board);
    if (m_finished || followed == m_followed.constEnd() || page < 0)
        return;
    // The page's memory as the board holds it (shared, not copied); the journal writes what it adds.
    AuthorRanges removed = board->removedIds(page);
    if (removed.isEmpty())
        return;
    const QString material = materialId.isEmpty() ? followed->materialId : materialId;
    // Removals in a row on one page (a flood of undos) go to the journal as the page's latest memory alone.
    const PendingRemovals key {followed->key, material, page};
    const auto pending = m_pendingRemovals.constFind(key);
    if (pending != m_pendingRemovals.constEnd()) {
        m_pending[pending.value()].removed = std::move(removed);
        return;
    }
    BoardJournal::Change change;
    change.kind = BoardJournal::Change::Removed;
    change.board = followed->key;
    change.name = followed->name;
    change.material = material;
    change.page = page;
    change.removed = std::move(removed);
    m_pendingRemovals.insert(key, m_pending.size());
    changed(std::move(change));
}

void BoardKeeper::changed(BoardJournal::Change &&change)
{
    m_pending.append(std::move(change));
    if (!m_writeSoon.isActive())
        m_writeSoon.start();
}

// ---- the file -----------------------------------------------------------------------------------

void BoardKeeper::removeStale(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo own(path);
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-kStaleSeconds);
    const QFileInfoList kept = own.absoluteDir().entryInfoList(
        {QStringLiteral("*.json"), QStringLiteral("*.json.unreadable")}, QDir::Files | QDir::NoSymLinks);
    int removed = 0;
    for (const QFileInfo &file : kept) {
        if (file.fileName() != own.fileName() && file.lastModified().toUTC() < cutoff
            && QFile::remove(file.absoluteFilePath()))
            ++removed;
    }
    if (removed > 0)
        qInfo().noquote() << QStringLiteral("<WhiteBoard> %1 kept boards of past classes removed").arg(removed);
}

void BoardKeeper::flush()
{
    m_writeSoon.stop();
    if (m_finished)
        return;
    // The serials the user's units were given so far are kept with them.
    const quint64 serial = UnitId::lastOwnSerial();
    if (serial > m_serialKept && !m_pending.isEmpty()) {
        m_serialKept = serial;
        BoardJournal::Change change;
        change.kind = BoardJournal::Change::Serial;
        change.serial = serial;
        m_pending.append(std::move(change));
    }
    if (m_pending.isEmpty())
        return;
    const QVector<BoardJournal::Change> changes = std::move(m_pending);
    m_pending = QVector<BoardJournal::Change>();
    m_pendingRemovals.clear();
    const std::shared_ptr<BoardJournal> journal = m_journal;
    post([journal, changes] { journal->apply(changes); });
}

void BoardKeeper::finish()
{
    m_writeSoon.stop();
    m_finished = true;
    m_pending.clear();
    m_pendingRemovals.clear();
    m_journal->finish();
    if (!m_path.isEmpty() && QFile::exists(m_path) && !QFile::remove(m_path))
        qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board of the finished class not removed");
    // What the work thread had in hand may have written the file again meanwhile.
    const QString path = m_path;
    const std::shared_ptr<BoardJournal> journal = m_journal;
    post([journal, path] {
        journal->close();
        if (!path.isEmpty())
            QFile::remove(path);
    });
}

void BoardKeeper::waitWritten()
{
    auto done = std::make_shared<QSemaphore>();
    post([done] { done->release(); });
    done->acquire();
}
