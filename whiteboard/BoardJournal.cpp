/*
 * Keeps what a class has drawn on its boards in one file of JSON lines, so that it can be shown
 * again after a restart. The first line is a header and each later line records one change. read()
 * replays them into the live units and remembered removals, and apply() turns changes into further
 * lines at the end. Removed units stay in the file as dead bytes until compact() has rewrite()
 * copy the live records into a new one. read() has to come before apply(), because new ids and the
 * append position continue from what it found.
 */
#include "whiteboard/BoardJournal.h"

#include "core/JsonText.h"
#include "core/LogSummary.h"
#include "core/PrivateFile.h"
#include "core/SenderId.h"
#include "core/TextCut.h"
#include "protocol/MessageTypes.h"
#include "protocol/StrokeCodec.h"
#include "whiteboard/BoardMessages.h"
#include "whiteboard/BoardUnits.h"
#include "whiteboard/DrawArrowLineUnit.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/TextUnit.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtDebug>

#include <algorithm>
#include <cstring>

namespace {

// These names are the file format: renaming one makes journals already on disk unreadable. The
// version, class and serial keys stand in the header, the boards key belongs to version 1, and the
// rest are used in records.
const QLatin1String kVersionKey("version");
const QLatin1String kClassKey("class");
const QLatin1String kBoardsKey("boards");
const QLatin1String kKindKey("kind");
const QLatin1String kDataKey("data");
const QLatin1String kOpKey("op");
const QLatin1String kIdKey("id");
const QLatin1String kIdsKey("ids");
const QLatin1String kBoardKey("board");
const QLatin1String kMaterialKey("material");
const QLatin1String kPageKey("page");
const QLatin1String kBelowKey("below");
const QLatin1String kRemovedKey("removed");
const QLatin1String kSerialKey("serial");
const QLatin1String kLastKey("last");
const QLatin1String kLinesKey("lines");
const QLatin1String kWeightKey("weight");
const QLatin1String kStyleKey("style");

// What a new text's font is (TextUnit): a record says only what differs.
constexpr int kPlainWeight = 75;
constexpr int kPlainStyle = 0;

// An id as records write it: a whole number from 1 up, exact in a double.
quint64 idOf(const QJsonValue &value)
{
    // Returns 0 for anything that is not an id, so callers can treat 0 as "none". The range is
    // tested before the cast, since converting a negative or far too large double to quint64 is
    // undefined. Comparing with the value cast back refuses fractions: 2.5 becomes 2, which
    // differs, and gives 0. The upper limit is 2 to the 53rd, up to which a double holds whole
    // numbers without gaps.
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 1 || number > 9007199254740992.0 || number != double(quint64(number)))
        return 0;
    return quint64(number);
}

QString logField(const QString &text)
{
    return BoardMessages::logField(text);
}

// The lines of a text: one more than its line feeds.
int linesOf(const QString &text)
{
    return int(text.count(QLatin1Char('\n'))) + 1;
}

} // namespace

// ---- what was read ------------------------------------------------------------------------------

BoardJournal::Kept::~Kept()
{
    // Deletes the units nobody took. A board that called take() holds its units itself, because
    // they left this map with the call.
    for (auto &materials : boards) {
        for (auto &units : materials) {
            for (const KeptUnit &kept : units)
                delete kept.unit;
        }
    }
}

// Hands over the units of one board's material together with their ownership, so a second call for
// the same pair returns nothing. An unknown board or material gives an empty list.
QVector<BoardJournal::KeptUnit> BoardJournal::Kept::take(const QString &name, const QString &material)
{
    auto board = boards.find(name);
    if (board == boards.end())
        return {};
    return board->take(material);
}

QMap<int, AuthorRanges> BoardJournal::Kept::takeRemoved(const QString &name, const QString &material)
{
    auto board = removed.find(name);
    if (board == removed.end())
        return {};
    return board->take(material);
}

// ---- the journal --------------------------------------------------------------------------------

BoardJournal::BoardJournal(const QString &path, const QString &classId, const Bounds &bounds)
    : m_path(path)
    , m_classId(classId)
    , m_bounds(bounds)
{ }

BoardJournal::~BoardJournal() = default;

// Builds the unit an "add" record describes and sets *page to the page named by the unit's own
// data, which replay() compares with the record's page. Returns null for a missing author, a kind
// that is neither text nor drawing, or data that makes no unit. The caller owns the result.
DrawLayer *BoardJournal::unitOf(const QJsonObject &record, int *page, LogSummary *log)
{
    const QJsonValue data = record.value(kDataKey);
    if (!data.isObject())
        return nullptr;
    const int kind = record.value(kKindKey).toInt();
    if (kind == MessageType::WBText) {
        WBTextData text;
        WBTextData::fromJson(data, text);
        if (text.author.isEmpty())
            return nullptr;
        TextUnit *unit = BoardMessages::keptTextUnit(text.author, text, page, log);
        if (unit != nullptr) {
            // Absent keys stand for the plain values, since line() leaves those out. The defaults
            // here and the conditions there have to change together.
            unit->setLineSlots(record.value(kLinesKey).toInt(1));
            unit->setFontWeight(record.value(kWeightKey).toInt(kPlainWeight));
            unit->setFontStyle(record.value(kStyleKey).toInt(kPlainStyle));
        }
        return unit;
    }
    if (kind == MessageType::WBDraw_New) {
        DrawUnitEntity entity;
        DrawUnitEntity::fromJson(data, entity);
        if (entity.author.isEmpty())
            return nullptr;
        if (entity.type != DRAW_ARROW)
            return BoardMessages::unitFromEntity(entity.author, entity, page, log);
        // An arrow keeps its own two points here (the class's 305 sends its outline as a curve).
        *page = BoardMessages::pageIndex(entity.page);
        auto *arrow = new DrawArrowLineUnit(entity.size, BoardMessages::unpackColor(entity.color), entity.author);
        for (const int point : qAsConst(entity.ptArray))
            arrow->appendPoint(StrokeCodec::unpackPoint(point));
        arrow->setUnitId(UnitId::fromText(entity.unit));
        // An arrow is checked once its points and id are set; one that is not valid is deleted
        // here and falls through to the null below.
        if (arrow->isValid())
            return arrow;
        delete arrow;
    }
    return nullptr;
}

// Fills the change with what a record needs to rebuild the unit, the reverse of unitOf(). Returns
// false for a unit that is neither a text nor a drawing, which then has no form in the journal.
// The author is set from the unit's owner, because unitOf() refuses a record without one.
bool BoardJournal::describe(const DrawLayer &unit, const BoardMessages::Page &where, Change *change)
{
    if (const auto *words = dynamic_cast<const TextUnit *>(&unit)) {
        change->recordKind = MessageType::WBText;
        change->text = BoardMessages::makeTextData(*words, where);
        change->text.author = unit.ownerId();
        change->lineSlots = words->lineSlots();
        change->fontWeight = words->fontWeight();
        change->fontStyle = words->fontStyle();
        return true;
    }
    const auto *drawn = dynamic_cast<const DrawUnit *>(&unit);
    if (drawn == nullptr)
        return false;
    change->recordKind = MessageType::WBDraw_New;
    change->entity = BoardMessages::makeEntity(*drawn, where, false);
    change->entity.author = unit.ownerId();
    // The class's record sends these as a rectangle, an ellipse and an outline; kept, each stays what it is.
    const int kind = drawn->type();
    // The points the unit itself holds replace the ones made for the class, and the type is put
    // back to match them. Both have to change together: an arrow's type with outline points would
    // be read back as an arrow drawn through that outline.
    if (kind == DRAW_SQUARE || kind == DRAW_CIRCLE || kind == DRAW_ARROW) {
        change->entity.type = kind;
        change->entity.isFill = 0;
        change->entity.ptArray.clear();
        for (const QPoint &point : drawn->points())
            change->entity.ptArray.append(StrokeCodec::packPoint(point));
    }
    return true;
}

// Makes one record of exactly one line. JSON escapes a line feed inside a string, so the one added
// here is the only one in the bytes, and readJournal() can split the file on it.
QByteArray BoardJournal::recordLine(const QJsonObject &record)
{
    // Qt's writer writes a U+FEFF as it is, and its reader drops one that starts a string: written as an escape, it
    // reads back. The writer puts one nowhere but inside a string.
    QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact);
    line.replace("\xEF\xBB\xBF", "\\ufeff");
    return line + '\n';
}

// Moves a file that cannot be used out of the way, so that the next apply() starts a new journal
// under the same name. The earlier file set aside is removed first, because QFile::rename() does
// not overwrite. If the move fails, m_broken stops further appends, so the file left there is not
// written into.
void BoardJournal::setAside(const QString &why)
{
    m_file.close();
    const QString aside = m_path + QStringLiteral(".unreadable");
    QFile::remove(aside);
    const bool moved = QFile::rename(m_path, aside);
    qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board not restored: %1; the file is %2")
                                .arg(why, moved ? QStringLiteral("set aside") : QStringLiteral("left in place"));
    if (!moved)
        m_broken = true;
}

// Returns an object in every case, empty when there is nothing to restore. On success the file
// stays open, and apply() appends through the same handle.
std::unique_ptr<BoardJournal::Kept> BoardJournal::read()
{
    auto kept = std::make_unique<Kept>();
    if (m_path.isEmpty() || isFinished() || !QFileInfo::exists(m_path))
        return kept;
    m_file.setFileName(m_path);
    const qint64 size = m_file.size();
    if (size > m_bounds.fileBytes) {
        setAside(QStringLiteral("%1 bytes, more than the %2 a kept board of this class holds")
                     .arg(size)
                     .arg(m_bounds.fileBytes));
        return kept;
    }
    // Opened for writing too, since a torn end may have to be cut off and later records are
    // appended. A file that cannot be opened marks the journal broken, so nothing is added to
    // content that was not read.
    if (!PrivateFile::open(m_file, QIODevice::ReadWrite)) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board not read: %1").arg(m_file.errorString());
        m_broken = true;
        return kept;
    }
    // Lines about kept records that show nothing: a damaged file writes a few and a count.
    LogSummary log(QStringLiteral("<WhiteBoard> kept records not shown"));
    Units units;
    // The first line tells the format: a journal's header, or a whole board of version 1 (written on one line).
    QByteArray first = m_file.readLine(kMostLineBytes + 1);
    // The first read is capped, so a long single line is loaded whole only after its size was
    // checked against what version 1 allowed. A journal's header ends in a line feed within the
    // cap and skips this.
    if (!first.endsWith('\n') && !m_file.atEnd()) {
        if (size > kMostWholeBytes) {
            setAside(QStringLiteral("%1 bytes on one line, more than a kept board of version 1 held").arg(size));
            return kept;
        }
        first += m_file.readAll();
    }
    QJsonParseError error {};
    int unreadable = 0;
    const QJsonDocument head = parseJsonText(first.trimmed(), &error);
    const QJsonValue version = head.object().value(kVersionKey);
    bool read = false;
    if (error.error != QJsonParseError::NoError || !head.isObject()) {
        setAside(QStringLiteral("not JSON (%1 at %2)").arg(error.errorString()).arg(error.offset));
    } else if (version.isDouble() && version.toDouble() == 1) {
        read = readWhole(head.object(), units, log);
    } else if (!version.isDouble() || version.toDouble() != kVersion) {
        setAside(
            QStringLiteral("version %1, not 1 or %2").arg(leftWhole(version.toVariant().toString(), 16)).arg(kVersion));
    } else if (head.object().value(kClassKey).toString() != m_classId) {
        setAside(QStringLiteral("it keeps another class"));
    } else {
        // The header's serial is the starting value and "serial" records further down can only
        // raise it. A header without one gives 0.
        m_lastSerial = idOf(head.object().value(kSerialKey));
        read = readJournal(m_file, units, log, &unreadable);
    }
    // Takes back whatever was replayed before the failure, so the journal starts as if there had
    // been no file. m_liveBytes needs no reset: the failures come before any record with a length
    // is replayed, as readWhole() replays its records with length 0.
    if (!read) {
        qDeleteAll(units);
        m_pages.clear();
        m_live.clear();
        m_removed.clear();
        m_removalLineBytes.clear();
        m_removalsChanged.clear();
        m_removalBytes = 0;
        m_lastSerial = 0;
        return kept;
    }
    kept->lastSerial = m_lastSerial;

    // What the class may draw is what comes back: a page past its members' allowances, or a board past what the
    // class may draw in all, is restored up to them.
    QList<PageKey> keys = m_pages.keys();
    // The points allowed in all are used up in this order, by board, material and page. Sorting
    // makes the choice of what is left out the same at each start.
    std::sort(keys.begin(), keys.end(), [](const PageKey &a, const PageKey &b) {
        return std::tie(a.board, a.material, a.page) < std::tie(b.board, b.material, b.page);
    });
    // Counts over all boards and pages of the file, while pagePoints starts again at 0 for each
    // page.
    qint64 boardPoints = 0;
    int overBound = 0;
    for (const PageKey &key : keys) {
        qint64 pagePoints = 0;
        // A copy, because removeLive() below erases from the page's own list and drops the page
        // once it is empty.
        const std::list<quint64> ids = m_pages.value(key);
        for (const quint64 id : ids) {
            DrawLayer *unit = units.take(id);
            const qint64 points = unit != nullptr ? BoardUnits::pointsOf(unit) : 0;
            // A unit that does not fit is passed over and later ones are still tried. With 1000
            // points a page and units of 600, 500 and 300, the first is kept, the second would
            // make 1100 and is left out, and the third fits at 900.
            if (unit == nullptr || pagePoints + points > m_bounds.pagePoints
                || boardPoints + points > m_bounds.boardPoints) {
                delete unit;
                // The unit was already taken from the map and deleted, so null is passed. Its
                // record is dead from here on and goes at the next rewrite.
                removeLive(id, nullptr);
                ++overBound;
                continue;
            }
            pagePoints += points;
            boardPoints += points;
            kept->boards[key.board][key.material].append(KeptUnit {id, key.page, unit});
        }
    }
    qDeleteAll(units);
    for (auto page = m_removed.constBegin(); page != m_removed.constEnd(); ++page)
        kept->removed[page.key().board][page.key().material].insert(page.key().page, page.value());
    if (overBound > 0) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board: %1 units past what the class may draw (%2 "
                                               "points a page, %3 in all) are not restored")
                                    .arg(overBound)
                                    .arg(m_bounds.pagePoints)
                                    .arg(m_bounds.boardPoints);
    }
    // Records that could not be read or shown are not kept in the file either.
    if (unreadable > 0 || outgrown())
        compact();
    return kept;
}

// Converts a board of version 1. Each unit is turned into an "add" record with a new id and
// replayed like a journal's, and its line is collected for rewrite(). A wrong structure sets the
// whole file aside, while a single unit that cannot be shown is only counted and dropped.
bool BoardJournal::readWhole(const QJsonObject &root, Units &units, LogSummary &log)
{
    if (root.value(kClassKey).toString() != m_classId) {
        setAside(QStringLiteral("it keeps another class"));
        return false;
    }
    if (!root.value(kBoardsKey).isObject()) {
        setAside(QStringLiteral("it has no boards"));
        return false;
    }
    // boards: {name: {material id: {"<0-based page>": [records in paint order]}}}
    QHash<quint64, QByteArray> texts;
    int dropped = 0;
    const QJsonObject boards = root.value(kBoardsKey).toObject();
    for (auto board = boards.constBegin(); board != boards.constEnd(); ++board) {
        if (!board.value().isObject()) {
            setAside(QStringLiteral("board %1 is no object").arg(logField(board.key())));
            return false;
        }
        const QJsonObject materials = board.value().toObject();
        for (auto material = materials.constBegin(); material != materials.constEnd(); ++material) {
            if (!material.value().isObject()) {
                setAside(QStringLiteral("material %1 is no object").arg(logField(material.key())));
                return false;
            }
            const QJsonObject pages = material.value().toObject();
            for (auto page = pages.constBegin(); page != pages.constEnd(); ++page) {
                bool isNumber = false;
                const int index = page.key().toInt(&isNumber);
                if (!isNumber || index < 0 || !page.value().isArray()) {
                    setAside(QStringLiteral("page %1 is no page of units").arg(logField(page.key())));
                    return false;
                }
                for (const QJsonValue &value : page.value().toArray()) {
                    QJsonObject record = value.toObject();
                    // These inserts replace any value the old record had under the same keys, so
                    // its place comes from where it stood in the file. The id is one above the
                    // last used.
                    record.insert(kOpKey, QStringLiteral("add"));
                    record.insert(kIdKey, double(m_lastId + 1));
                    record.insert(kBoardKey, board.key());
                    record.insert(kMaterialKey, material.key());
                    record.insert(kPageKey, index);
                    if (!replay(record, 0, 0, &units, &log)) {
                        ++dropped;
                        continue;
                    }
                    // m_lastId is the id just given, since replay() raised it. A record that
                    // replay() refused may have used up an id as well, so the numbers can have
                    // gaps, which nothing here minds.
                    texts.insert(m_lastId, recordLine(record));
                }
            }
        }
    }
    if (dropped > 0) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board: %1 units could not be shown").arg(dropped);
    }
    // From now on the board is kept as a journal.
    m_file.close();
    // The lines are passed along because these units have no place in a journal yet: their offset
    // and length are still 0, and rewrite() fills them in.
    rewrite(&texts);
    return true;
}

bool BoardJournal::readJournal(QFile &file, Units &units, LogSummary &log, int *unreadable)
{
    // The end of the last line dealt with. A torn last line leaves it where it is, so the file is
    // cut back to this point.
    qint64 good = file.pos();
    int dropped = 0;
    qint64 firstUnreadable = -1;
    // One buffer for every line: a record is at most kMostLineBytes.
    QByteArray buffer(int(kMostLineBytes) + 2, Qt::Uninitialized);
    while (!file.atEnd()) {
        const qint64 offset = file.pos();
        // readLine() into a buffer stores one byte less than its size and ends it with a NUL. The
        // buffer of kMostLineBytes + 2 therefore takes up to kMostLineBytes + 1 bytes, just enough
        // to tell a line that is too long from one that exactly fits.
        const qint64 read = file.readLine(buffer.data(), buffer.size());
        if (read < 0)
            break;
        // Points into the buffer without copying. The loop below overwrites the buffer, but only
        // for a line that is too long, and such a line is not parsed.
        const QByteArray bytes = QByteArray::fromRawData(buffer.constData(), int(read));
        bool whole = bytes.endsWith('\n');
        const bool tooLong = bytes.size() > kMostLineBytes;
        // A line longer than any record is passed over to its end.
        while (tooLong && !whole && !file.atEnd()) {
            const qint64 more = file.readLine(buffer.data(), buffer.size());
            if (more <= 0)
                break;
            whole = buffer.at(int(more) - 1) == '\n';
        }
        const qint64 length = file.pos() - offset;
        // A NUL is never JSON: refused here, without the parser's own warning line for it.
        const bool readable = whole && !tooLong && std::memchr(bytes.constData(), 0, size_t(bytes.size())) == nullptr;
        QJsonParseError error {};
        const QJsonDocument document = readable ? parseJsonText(bytes, &error) : QJsonDocument();
        if (!readable || error.error != QJsonParseError::NoError || !document.isObject()) {
            // An unreadable line at the very end is taken for a write that was cut short, and is
            // not counted as damage. Leaving the loop here keeps good at the start of that line.
            if (file.atEnd()) {
                // The program ended while it wrote its last record: that one is not kept, and every earlier one is.
                qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board: its last record was not written "
                                                       "whole (%1 bytes) and is dropped")
                                            .arg(length);
                break;
            }
            // A damaged record loses itself alone.
            if (firstUnreadable < 0)
                firstUnreadable = offset;
            ++*unreadable;
        } else if (!replay(document.object(), offset, length, &units, &log)) {
            ++dropped;
        }
        good = offset + length;
    }
    if (*unreadable > 0) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board: %1 records could not be read (the first at "
                                               "byte %2) and are dropped; every other is restored")
                                    .arg(*unreadable)
                                    .arg(firstUnreadable);
    }
    if (dropped > 0) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board: %1 units could not be shown").arg(dropped);
    }
    // Records that could not be shown go from the file with those that could not be read.
    *unreadable += dropped;
    // The next record has to begin at the start of a line: appended behind a torn piece, it would
    // merge with it and be lost too. If the cut fails, nothing more is appended.
    if (good < file.size() && !file.resize(good)) {
        qWarning().noquote()
            << QStringLiteral("<WhiteBoard> kept board: its torn end not cut: %1").arg(file.errorString());
        m_broken = true;
    }
    m_fileBytes = good;
    return true;
}

// Applies one record to the live state and returns false when it has no effect that can be used.
// The offset and length say where the line stands in the file, so that rewrite() can copy it
// later. Records are replayed in file order, as a "remove" or "clear" affects only what was added
// before it.
bool BoardJournal::replay(const QJsonObject &record, qint64 offset, qint64 length, Units *units, LogSummary *log)
{
    const QString op = record.value(kOpKey).toString();
    if (op == QLatin1String("serial")) {
        const quint64 serial = idOf(record.value(kLastKey));
        m_lastSerial = qMax(m_lastSerial, serial);
        return serial != 0;
    }
    if (op == QLatin1String("remove")) {
        if (!record.value(kIdsKey).isArray())
            return false;
        // An id that is not live, or not an id at all, is skipped; the record still counts as
        // read.
        for (const QJsonValue &id : record.value(kIdsKey).toArray())
            removeLive(idOf(id), units);
        return true;
    }
    const QJsonValue pageValue = record.value(kPageKey);
    if (!record.value(kBoardKey).isString() || !record.value(kMaterialKey).isString() || !pageValue.isDouble()
        || pageValue.toInt(-1) < 0)
        return false;
    const PageKey key {record.value(kBoardKey).toString(), record.value(kMaterialKey).toString(), pageValue.toInt()};
    if (op == QLatin1String("clear")) {
        clearLive(key, units);
        return true;
    }
    if (op == QLatin1String("removed")) {
        AuthorRanges removed;
        if (!record.value(kRemovedKey).isString()
            || !BoardManifest::readRanges(record.value(kRemovedKey).toString(), removed))
            return false;
        for (auto it = removed.cbegin(); it != removed.cend(); ++it)
            remember(key, it.key(), it.value());
        return true;
    }
    if (op != QLatin1String("add"))
        return false;
    const quint64 id = idOf(record.value(kIdKey));
    // An id that is live already is refused, so the first unit keeps it and its list position is
    // not lost.
    if (id == 0 || m_live.contains(id))
        return false;
    // Raised before the unit is built, so even a record that shows nothing reserves its id. A
    // later apply() then gives no id that a line still in the file uses.
    m_lastId = qMax(m_lastId, id);
    int unitPage = -1;
    DrawLayer *unit = unitOf(record, &unitPage, log);
    // A record is filed on the page it names; one whose unit names another page was not written here.
    if (unit == nullptr || unitPage != key.page) {
        delete unit;
        return false;
    }
    // The points were appended one by one and may have left spare capacity; a restored board can
    // hold many units, so it is given back.
    if (auto *drawn = dynamic_cast<DrawUnit *>(unit))
        drawn->points().squeeze();
    addLive(id, key, idOf(record.value(kBelowKey)), offset, length, BoardUnits::pointsOf(unit));
    if (units != nullptr)
        units->insert(id, unit);
    else
        delete unit;
    return true;
}

// Files the unit in its page's paint order. With 1 and 2 on a page, adding 3 below 2 gives 1, 3,
// 2. A rewritten file lists them in that order: 3 comes while 2 is still unknown and goes on top
// of 1, then 2 goes on top of it, with the same result. The entry keeps its list position, which
// stays valid while others are inserted or erased.
void BoardJournal::addLive(quint64 id, const PageKey &key, quint64 belowId, qint64 offset, qint64 length, int points)
{
    std::list<quint64> &order = m_pages[key];
    auto below = belowId != 0 ? m_live.constFind(belowId) : m_live.constEnd();
    // Under a unit still on the same page; else on top (in a rewritten file the unit below comes later).
    const auto at
        = below != m_live.constEnd() && below->key == key ? order.insert(below->at, id) : order.insert(order.end(), id);
    m_live.insert(id, Entry {key, at, offset, length, {0, 0}, points});
    m_liveBytes += length;
}

// Ends a unit's life in the journal's memory; unknown ids, 0 among them, are ignored. An emptied
// page is dropped as well, so a page in m_pages has at least one unit, which apply() relies on for
// "clear". With a map given, the unit itself is deleted too.
void BoardJournal::removeLive(quint64 id, Units *units)
{
    const auto entry = m_live.find(id);
    if (entry == m_live.end())
        return;
    auto page = m_pages.find(entry->key);
    if (page != m_pages.end()) {
        page->erase(entry->at);
        if (page->empty())
            m_pages.erase(page);
    }
    // A serial of 0 means the unit was never tied to one on a board, so there is nothing to take
    // out of m_bound.
    if (entry->bound.second != 0)
        m_bound.remove(entry->bound);
    m_liveBytes -= entry->length;
    m_live.erase(entry);
    if (units != nullptr)
        delete units->take(id);
}

void BoardJournal::clearLive(const PageKey &key, Units *units)
{
    const std::list<quint64> ids = m_pages.value(key);
    for (const quint64 id : ids)
        removeLive(id, units);
}

// Adds the serials to what the page remembers of the author, and returns false when nothing was
// kept: no serials, or a new page or author beyond the bounds. Pages and authors known already
// still grow, trimmed to their newest ranges.
bool BoardJournal::remember(const PageKey &key, const QString &author, const SerialRanges &serials)
{
    if (serials.isEmpty())
        return false;
    // As a board remembers them: a flood of removals naming pages or authors without end is kept up to the bounds.
    auto page = m_removed.find(key);
    if (page == m_removed.end()) {
        if (m_removed.size() >= BoardUnits::kMostRemovalPages)
            return false;
        page = m_removed.insert(key, AuthorRanges());
    }
    auto memory = page->find(author);
    if (memory == page->end()) {
        if (page->size() >= BoardUnits::kMostRemovalAuthors)
            return false;
        memory = page->insert(author, SerialRanges());
    }
    memory->add(serials);
    memory->keepNewest(BoardUnits::kMostRemovalRanges);
    // Only marks the author. The size of his line is worked out in countRemovalBytes() when it is
    // asked for, so many removals in a row cost one count.
    m_removalsChanged[key].insert(author);
    return true;
}

void BoardJournal::countRemovalBytes()
{
    for (auto page = m_removalsChanged.cbegin(); page != m_removalsChanged.cend(); ++page) {
        const AuthorRanges memory = m_removed.value(page.key());
        QHash<QString, qint64> &lines = m_removalLineBytes[page.key()];
        for (const QString &author : page.value()) {
            const auto serials = memory.constFind(author);
            const qint64 bytes = serials != memory.cend() ? removedLine(page.key(), author, serials.value()).size() : 0;
            // Only the difference is added: a line that was 120 bytes and is now 150 raises the
            // sum by 30. An author not counted before has 0 as his old size.
            m_removalBytes += bytes - lines.value(author);
            lines.insert(author, bytes);
        }
    }
    m_removalsChanged.clear();
}

// The size the file would have if it were rewritten now: live records, one removal line for each
// author of a page, and the header. compact() compares the real size with it.
qint64 BoardJournal::keptBytes()
{
    countRemovalBytes();
    return m_liveBytes + m_removalBytes + header().size();
}

// ---- writing ------------------------------------------------------------------------------------

QByteArray BoardJournal::header() const
{
    QJsonObject head {{kVersionKey, kVersion}, {kClassKey, m_classId}};
    // Carrying the last serial here lets a rewrite leave out the "serial" records.
    if (m_lastSerial != 0)
        head.insert(kSerialKey, double(m_lastSerial));
    return recordLine(head);
}

QByteArray BoardJournal::line(const Change &change, quint64 id, quint64 belowId) const
{
    QJsonObject record;
    switch (change.kind) {
    case Change::Add:
        record.insert(kOpKey, QStringLiteral("add"));
        record.insert(kIdKey, double(id));
        record.insert(kBoardKey, change.name);
        record.insert(kMaterialKey, change.material);
        record.insert(kPageKey, change.page);
        if (belowId != 0)
            record.insert(kBelowKey, double(belowId));
        record.insert(kKindKey, change.recordKind);
        if (change.recordKind == MessageType::WBText) {
            record.insert(kDataKey, change.text.toJson());
            // Only a count beyond the text's own lines is written. A text of two lines with 2
            // slots gets no key, and with 4 slots it gets 4.
            if (change.lineSlots > linesOf(change.text.text))
                record.insert(kLinesKey, change.lineSlots);
            if (change.fontWeight != kPlainWeight)
                record.insert(kWeightKey, change.fontWeight);
            if (change.fontStyle != kPlainStyle)
                record.insert(kStyleKey, change.fontStyle);
        } else {
            record.insert(kDataKey, change.entity.toJson());
        }
        break;
    case Change::Clear:
        record.insert(kOpKey, QStringLiteral("clear"));
        record.insert(kBoardKey, change.name);
        record.insert(kMaterialKey, change.material);
        record.insert(kPageKey, change.page);
        break;
    // These kinds have no line here: apply() builds theirs itself, as it first has to look up what
    // is live or known, and a Bind writes nothing.
    case Change::Remove:
    case Change::Bind:
    case Change::Removed:
    case Change::Drop:
    case Change::Serial:
        return QByteArray();
    }
    return recordLine(record);
}

QByteArray BoardJournal::removedLine(const PageKey &key, const QString &author, const SerialRanges &serials) const
{
    const QJsonObject record {{kOpKey, QStringLiteral("removed")}, {kBoardKey, key.board}, {kMaterialKey, key.material},
        {kPageKey, key.page}, {kRemovedKey, BoardManifest::rangesText(AuthorRanges {{author, serials}})}};
    return recordLine(record);
}

bool BoardJournal::openForAppend()
{
    if (m_file.isOpen())
        return true;
    PrivateFile::makeDir(QFileInfo(m_path).absolutePath());
    m_file.setFileName(m_path);
    // Asked before opening, because opening for reading and writing creates the file. A new or
    // empty file gets the header first, without which read() would set it aside.
    const bool fresh = !QFileInfo::exists(m_path);
    if (!PrivateFile::open(m_file, QIODevice::ReadWrite)) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board not written: %1").arg(m_file.errorString());
        m_broken = true;
        return false;
    }
    if (fresh || m_file.size() == 0) {
        const QByteArray head = header();
        if (m_file.write(head) != head.size()) {
            m_broken = true;
            return false;
        }
        m_fileBytes = head.size();
    } else {
        m_fileBytes = m_file.size();
    }
    return true;
}

bool BoardJournal::append(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    if (m_broken || !openForAppend())
        return false;
    // Seeks each time, since rewrite() may have moved the position while reading records. After a
    // failed write the end may hold half a record, so m_broken stops the journal rather than
    // letting others follow it.
    if (!m_file.seek(m_fileBytes) || m_file.write(bytes) != bytes.size() || !m_file.flush()) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board not written: %1").arg(m_file.errorString());
        m_broken = true;
        return false;
    }
    m_fileBytes += bytes.size();
    return true;
}

void BoardJournal::apply(const QVector<Change> &changes)
{
    if (isFinished() || m_path.isEmpty())
        return;
    // Has to come before the loop: opening may write the header and sets m_fileBytes, from which
    // the offsets of the new records are counted.
    if (!m_file.isOpen() && !m_broken)
        openForAppend();
    // The lines of all changes are gathered and written at once, while the live state is updated
    // change by change, so a later change can refer to a unit added earlier in the same call.
    QByteArray bytes;
    for (const Change &change : changes) {
        const QPair<int, quint64> bound(change.board, change.serial);
        switch (change.kind) {
        case Change::Add: {
            const quint64 id = ++m_lastId;
            // Translates the board's serial into the journal's id. A serial the journal does not
            // know gives 0, and the unit goes on top.
            const quint64 below = change.below != 0 ? m_bound.value(qMakePair(change.board, change.below)) : 0;
            const QByteArray text = line(change, id, below);
            // The offset is where the line will stand after append(). With a file of 1000 bytes, a
            // first line of 80 stands at 1000 and the next at 1080, so bytes must not grow before
            // this call.
            addLive(id, PageKey {change.name, change.material, change.page}, below, m_fileBytes + bytes.size(),
                text.size(), 0);
            m_live[id].bound = bound;
            m_bound.insert(bound, id);
            bytes += text;
            break;
        }
        // Ties a restored unit, known by its id from the file, to the serial its board gave it.
        // Later removals name serials, so without this they would not find the unit. Nothing is
        // written, as serials are tied to ids in memory only.
        case Change::Bind: {
            const auto entry = m_live.find(change.id);
            if (entry != m_live.end()) {
                entry->bound = bound;
                m_bound.insert(bound, change.id);
            }
            break;
        }
        case Change::Remove: {
            QJsonArray ids;
            for (const quint64 serial : change.serials) {
                const quint64 id = m_bound.value(qMakePair(change.board, serial));
                // Serials the journal does not hold are skipped. One named twice is written once,
                // because removeLive() has already taken it out of m_bound.
                if (id == 0)
                    continue;
                removeLive(id, nullptr);
                ids.append(double(id));
            }
            if (!ids.isEmpty()) {
                const QJsonObject record {{kOpKey, QStringLiteral("remove")}, {kIdsKey, ids}};
                // Written without recordLine(), as the record holds nothing but fixed words and
                // numbers and so no character that needs its escape.
                bytes += QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
            }
            break;
        }
        case Change::Clear: {
            const PageKey key {change.name, change.material, change.page};
            // A page without live units needs no record. What the page remembers of removals is
            // left as it is.
            if (!m_pages.contains(key))
                break;
            clearLive(key, nullptr);
            bytes += line(change, 0, 0);
            break;
        }
        case Change::Removed: {
            // What the page remembers beyond what is written already: a removal costs what it adds.
            const PageKey key {change.name, change.material, change.page};
            const AuthorRanges known = m_removed.value(key);
            for (auto it = change.removed.cbegin(); it != change.removed.cend(); ++it) {
                // If 1 to 5 are known and the class removes 4 to 8, only 6 to 8 are written;
                // replaying both records gives 1 to 8 again. Nothing new leaves this empty, and
                // remember() then refuses it.
                SerialRanges added = it.value().without(known.value(it.key()));
                added.keepNewest(BoardUnits::kMostRemovalRanges);
                if (!SenderId::isPlain(it.key()) || !remember(key, it.key(), added))
                    continue;
                bytes += removedLine(key, it.key(), added);
            }
            break;
        }
        // Removes a unit by its id in the file, which also works for one that was never tied to a
        // serial.
        case Change::Drop: {
            if (!m_live.contains(change.id))
                break;
            removeLive(change.id, nullptr);
            const QJsonObject record {{kOpKey, QStringLiteral("remove")}, {kIdsKey, QJsonArray {double(change.id)}}};
            bytes += QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
            break;
        }
        case Change::Serial: {
            // The last serial only goes up, so an older or equal one costs no record.
            if (change.serial <= m_lastSerial)
                break;
            m_lastSerial = change.serial;
            const QJsonObject record {{kOpKey, QStringLiteral("serial")}, {kLastKey, double(change.serial)}};
            bytes += QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
            break;
        }
        }
    }
    append(bytes);
    if (outgrown())
        compact();
}

void BoardJournal::compact()
{
    // Nothing dead in it: nothing to gain.
    if (isFinished() || m_path.isEmpty() || m_broken || !m_file.isOpen() || m_fileBytes <= keptBytes())
        return;
    rewrite(nullptr);
}

// Writes a new file with the header, the live units of each page in paint order, and the removals.
// The lines come from texts when given, else from the open journal. QSaveFile writes beside the
// old file and replaces it on commit, and the entries in memory change only after that, so a
// failure before it leaves the old file and its offsets matching.
bool BoardJournal::rewrite(const QHash<quint64, QByteArray> *texts)
{
    if (isFinished())
        return false;
    // What the class drew is the user's own: the folder and the file are owner-only.
    PrivateFile::makeDir(QFileInfo(m_path).absolutePath());
    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board not written: %1").arg(out.errorString());
        return false;
    }
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray head = header();
    out.write(head);
    qint64 at = head.size();
    // The new offset and length of each record, held apart until the commit. With a header of 60
    // bytes and a first record of 80, the records stand at 60 and 140.
    QHash<quint64, QPair<qint64, qint64>> placed;
    placed.reserve(m_live.size());
    for (auto page = m_pages.constBegin(); page != m_pages.constEnd(); ++page) {
        for (const quint64 id : page.value()) {
            const Entry &entry = m_live[id];
            QByteArray text;
            if (texts != nullptr) {
                text = texts->value(id);
            } else if (m_file.seek(entry.offset)) {
                text = m_file.read(entry.length);
            }
            // A copied record must have its full length and end in a line feed, otherwise the
            // offsets no longer fit the file. With texts given only the line feed is tested, which
            // also catches an id that has no text.
            if (text.size() != (texts != nullptr ? text.size() : entry.length) || !text.endsWith('\n')) {
                qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board not rewritten: a record could not "
                                                       "be read back");
                out.cancelWriting();
                return false;
            }
            out.write(text);
            placed.insert(id, qMakePair(at, qint64(text.size())));
            at += text.size();
        }
        // The class may be over meanwhile: nothing is written then.
        if (isFinished()) {
            out.cancelWriting();
            return false;
        }
    }
    // What the class removed from each page, one record an author.
    qint64 removalBytes = 0;
    QHash<PageKey, QHash<QString, qint64>> removalLineBytes;
    for (auto page = m_removed.constBegin(); page != m_removed.constEnd(); ++page) {
        for (auto author = page->constBegin(); author != page->constEnd(); ++author) {
            const QByteArray text = removedLine(page.key(), author.key(), author.value());
            out.write(text);
            removalBytes += text.size();
            removalLineBytes[page.key()].insert(author.key(), text.size());
        }
    }
    at += removalBytes;
    // The writes above are not checked one by one: QSaveFile remembers a failed write, and
    // commit() then returns false and keeps the old file.
    if (!out.commit()) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board not rewritten: %1").arg(out.errorString());
        return false;
    }
    // The class may end between the last check and the commit; the file just put in place is then
    // removed again.
    if (isFinished()) {
        QFile::remove(m_path);
        return false;
    }
    m_liveBytes = 0;
    // From here the entries describe the new file, so the handle on the old one has to be replaced
    // below before anything is read or appended.
    for (auto entry = m_live.begin(); entry != m_live.end(); ++entry) {
        const QPair<qint64, qint64> where = placed.value(entry.key());
        entry->offset = where.first;
        entry->length = where.second;
        m_liveBytes += where.second;
    }
    m_removalBytes = removalBytes;
    // The sizes were just taken from the lines written, so they replace the running count, and no
    // author is left to be counted again.
    m_removalLineBytes = std::move(removalLineBytes);
    m_removalsChanged.clear();
    m_fileBytes = at;
    m_file.close();
    m_file.setFileName(m_path);
    if (!PrivateFile::open(m_file, QIODevice::ReadWrite))
        m_broken = true;
    return true;
}

void BoardJournal::finish()
{
    // Only sets an atomic flag, so it can be called from another thread while rewrite() runs.
    // read(), apply(), compact() and rewrite() look at it and do nothing more once it is set;
    // rewrite() also looks after each page.
    m_finished.storeRelease(1);
}
