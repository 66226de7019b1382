/*
 * Keeps a board's pages as JSON records in memory and writes them all to one file. Page changes
 * reach pageChanged() by signal, which updates m_pages and starts a timer; the timer calls
 * writeNow(), which can also be called directly to time a write. All of it runs on the thread that
 * delivers the signals and the timer.
 */
#include "bench/OldBoardKeeper.h"

#include "protocol/MessageTypes.h"
#include "whiteboard/BoardCanvas.h"
#include "whiteboard/BoardMessages.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/TextUnit.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace bench {

namespace {

// A unit that is neither text nor drawn gives an empty record, which the callers still append.
QJsonObject unitRecord(
    const BoardCanvas &board, const QString &classId, const QString &materialId, int page, const DrawLayer &unit)
{
    const BoardMessages::Page where {classId, materialId, page, board.surfaceSize()};
    QJsonObject record;
    if (const auto *words = dynamic_cast<const TextUnit *>(&unit)) {
        WBTextData data = BoardMessages::makeTextData(*words, where);
        data.author = unit.ownerId();
        record.insert(QStringLiteral("kind"), int(MessageType::WBText));
        record.insert(QStringLiteral("data"), data.toJson());
    } else if (const auto *drawn = dynamic_cast<const DrawUnit *>(&unit)) {
        DrawUnitEntity entity = BoardMessages::makeEntity(*drawn, where, false);
        entity.author = unit.ownerId();
        record.insert(QStringLiteral("kind"), int(MessageType::WBDraw_New));
        record.insert(QStringLiteral("data"), entity.toJson());
    }
    return record;
}

} // namespace

OldBoardKeeper::OldBoardKeeper(const QString &path, const QString &classId)
    : m_path(path)
    , m_classId(classId)
{
    // Single shot, and not restarted while active: changes at 0, 300 and 900 ms share one write at
    // about 1000 ms.
    m_writeSoon.setSingleShot(true);
    m_writeSoon.setInterval(1000);
    QObject::connect(&m_writeSoon, &QTimer::timeout, this, [this] { writeNow(); });
}

void OldBoardKeeper::follow(BoardCanvas *board)
{
    // Not owned, and set before connecting because pageChanged() reads it. Units already on the
    // board are not recorded here.
    m_board = board;
    QObject::connect(&board->board(), &BoardModel::signal_pageUnitsChanged, this, &OldBoardKeeper::pageChanged);
}

void OldBoardKeeper::pageChanged(const QString &materialId, int page, const DrawLayer *added)
{
    // Pages are keyed by number alone and written under the latest material, so the records belong
    // to one material at a time.
    m_materialId = materialId;
    if (added != nullptr) {
        m_pages[page].append(unitRecord(*m_board, m_classId, materialId, page, *added));
    } else {
        // Without an added unit the page is rebuilt from the model, at a cost that grows with its
        // units.
        QJsonArray records;
        for (const DrawLayer *unit : m_board->board().pageUnits(page))
            records.append(unitRecord(*m_board, m_classId, materialId, page, *unit));
        m_pages.insert(page, records);
    }
    if (!m_writeSoon.isActive())
        m_writeSoon.start();
}

qint64 OldBoardKeeper::writeNow()
{
    QElapsedTimer timer;
    timer.start();
    QJsonObject pages;
    for (auto page = m_pages.constBegin(); page != m_pages.constEnd(); ++page)
        pages.insert(QString::number(page.key()), page.value());
    const QJsonObject root {{QStringLiteral("version"), 1}, {QStringLiteral("class"), m_classId},
        {QStringLiteral("boards"), QJsonObject {{QStringLiteral("pdf"), QJsonObject {{m_materialId, pages}}}}}};
    const QByteArray content = QJsonDocument(root).toJson(QJsonDocument::Compact);
    // QSaveFile writes a temporary file and commit() puts it in place, so an interrupted write
    // leaves the earlier file whole.
    QSaveFile out(m_path);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(content);
        out.commit();
    }
    return timer.nsecsElapsed();
}

} // namespace bench
