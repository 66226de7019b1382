// Keeps the teacher's board of one class in a file of her own, so that leaving the class, re-entering it or a
// restart of her program during the lesson finds every page's units as they stood, each with its owner.
//
// The units are kept as the records the class's messages carry them in (a 305 or a 304 with its author), in
// the board's relative coordinates, so a board of another size shows them alike. The keeper follows the boards
// it keeps (signal_pageUnitsChanged), writes the file a short while after a change and at once on flush(), and
// removes it when the class is over (finish()). GUI thread only.
#pragma once

#include "core/LogSummary.h"

#include <QHash>
#include <QJsonArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

class BoardCanvas;
class DrawLayer;

class BoardKeeper : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFormatVersion = 1;
    // How long after a change the file is written; later changes within it are written together.
    static constexpr int kWriteDelayMs = 1000;
    // A kept board is read no larger than this. A class's boards hold far less: each member draws at most
    // 100,000 points on a page and sends at most 2,000 a second, about 9 bytes each.
    static constexpr qint64 kMostFileBytes = 64LL * 1024 * 1024;
    // A kept board not written for this long belongs to a class that ended while its teacher was away (a class
    // lasts 25 minutes): the next keeper removes it.
    static constexpr qint64 kStaleSeconds = 24 * 3600;

    // The file keeping the user's board in the class, under the data root; empty when an id cannot name a file.
    static QString pathFor(const QString &classId, const QString &uid);

    // Reads what the file keeps; a missing file keeps nothing. An unreadable one (too big, not a kept board) is
    // renamed aside with a warning line, and nothing of it is restored. Stale files beside it are removed.
    BoardKeeper(const QString &path, const QString &classId, QObject *parent = nullptr);
    // Writes what is not written yet, unless the class is over.
    ~BoardKeeper() override;

    QString path() const { return m_path; }

    // Follows the board's changes from now on, under the name (one for each of the class's boards).
    void keep(BoardCanvas *board, const QString &boardName);
    // Files the kept units of the material on the board's pages, in paint order, each with its owner; the
    // board is kept under the name from then on. Returns the number of units restored.
    int restore(BoardCanvas *board, const QString &boardName, const QString &materialId);

    // The records kept of a page (each an object {"kind": 305 or 304, "data": the record}); empty when none.
    QJsonArray pageRecords(const QString &boardName, const QString &materialId, int page) const;
    // The pages of the material holding kept units.
    QList<int> pages(const QString &boardName, const QString &materialId) const;

    // Writes the file now when a change is not written yet.
    void flush();
    // The class is over: the file goes, and nothing is kept or written any more.
    void finish();
    bool isFinished() const { return m_finished; }

private:
    struct Followed
    {
        QString name;
        // The material it was restored with: its changes before it is told its own are of this one.
        QString materialId;
    };
    // Material id -> page -> records, for one board.
    using Materials = QHash<QString, QMap<int, QJsonArray>>;

    void read();
    void removeStale() const;
    void setAside(const QString &why);
    void onPageChanged(BoardCanvas *board, const QString &materialId, int page, const DrawLayer *added);
    void changed();
    bool write();
    QJsonObject unitRecord(const BoardCanvas &board, const QString &materialId, int page, const DrawLayer &unit) const;
    // The unit a record describes, owned by its author (who is the record's `author`), and its 0-based page;
    // null for a record that gives none.
    DrawLayer *unitOf(const QJsonValue &record, int *page);

    const QString m_path;
    const QString m_classId;
    QHash<QString, Materials> m_boards;
    QHash<const BoardCanvas *, Followed> m_followed;
    QTimer m_writeSoon;
    bool m_dirty = false;
    bool m_finished = false;
    // Lines about kept records that show nothing: a damaged file writes a few and a count.
    LogSummary m_recordLog {QStringLiteral("<WhiteBoard> kept records not shown")};
    // While kept units are filed on a board, its changes are what the keeper holds already.
    const BoardCanvas *m_restoring = nullptr;
};
