// The kept board's journal read back: the input is a run of a teacher's board (units filed on top or among others,
// taken away, pages erased, what the class removed, the last serial of her own units, rewrites and restarts), each
// change handed to the journal as the keeper hands it. After each restart and at the end, the file is read by a
// journal made anew, and every unit must come back on its board, material and page, in paint order, with every field
// as it was filed; so must what the class removed from each page and the last serial. The units are those a board
// may hold: rebuilt from the wire (any colour, points, ids and texts, the strings of any UTF-16 code units) or drawn
// there (squares, circles, arrows, fonts of any weight and style).
#include "protocol/StrokeCodec.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/UnitFields.h"
#include "whiteboard/BoardJournal.h"
#include "whiteboard/BoardManifest.h"
#include "whiteboard/BoardMessages.h"
#include "whiteboard/BoardUnits.h"
#include "whiteboard/DrawArrowLineUnit.h"
#include "whiteboard/DrawCircleUnit.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/DrawEllipseUnit.h"
#include "whiteboard/DrawLineUnit.h"
#include "whiteboard/DrawRectUnit.h"
#include "whiteboard/DrawSquareUnit.h"
#include "whiteboard/TextUnit.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QVector>

#include <limits>
#include <memory>
#include <tuple>

namespace {

constexpr int kMaxChanges = 64;
constexpr int kPages = 4;
const QString kClass = QStringLiteral("50001");
const QStringList kBoards {QStringLiteral("courseware"), QStringLiteral("pdf")};
const QStringList kAuthors {QStringLiteral("9001"), QStringLiteral("1001"), QStringLiteral("1002")};

class Input
{
public:
    Input(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    { }
    bool done() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    quint32 word()
    {
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | byte();
        return value;
    }
    quint64 serial()
    {
        const quint64 high = word();
        const quint64 low = word();
        return ((high << 32) | low) % UnitId::kMostSerial + 1;
    }
    QPoint point() { return StrokeCodec::unpackPoint(int(word())); }
    // A text of up to the count's code units: mostly plain, with those a JSON writer or reader may trip over.
    QString text(int most)
    {
        static const ushort odd[] = {0xfeff, 0xd800, 0xdc00, 0xdbff, 0xdfff, '"', '\\', '\n', '\r', 0, 0x1f, 0x7f, 0x80,
            0x7ff, 0x800, 0xfffe, 0xffff, 0x2028, 0xe9, '/', 0x4e2d};
        QString out;
        const int size = byte() % (most + 1);
        for (int i = 0; i < size; ++i) {
            const uint8_t pick = byte();
            if (pick < 128)
                out += QChar(ushort('a' + pick % 26));
            else if (pick < 224)
                out += QChar(odd[(pick - 128) % (sizeof odd / sizeof odd[0])]);
            else
                out += QChar(ushort(word() & 0xffff));
        }
        return out;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

// A unit a board may hold; null for one that is not valid (a board never files those).
DrawLayer *makeUnit(Input &in)
{
    const QString owner = kAuthors.at(in.byte() % kAuthors.size());
    const QColor colour = BoardMessages::unpackColor(double(in.word()));
    const int kind = in.byte() % 11;
    DrawLayer *layer = nullptr;
    if (kind == 10) {
        auto *text = new TextUnit(colour, owner, in.text(TextUnit::kMaxFontFamilyChars));
        text->setText(in.text(in.byte() < 16 ? 4000 : 40));
        text->setFontSize(1 + int(in.word() % TextUnit::kMaxFontSize));
        const QPoint topLeft = in.point();
        text->setRect(QRect(topLeft, in.point()));
        if (in.byte() < 64) {
            text->setFontWeight(in.byte() % 100);
            text->setFontStyle(in.byte() % 3);
        }
        layer = text;
    } else {
        const int pen = int(in.byte());
        DrawUnit *unit = nullptr;
        switch (kind) {
        case 0:
            unit = new DrawCurveUnit(pen, colour, owner, false);
            break;
        case 1:
            // A filled rectangle received as its outline.
            unit = new DrawCurveUnit(pen, colour, owner, true);
            break;
        case 2:
            unit = new DrawLineUnit(pen, colour, owner);
            break;
        case 3:
        case 4:
            unit = new DrawRectUnit(pen, colour, owner, kind == 4);
            break;
        case 5:
            unit = new DrawSquareUnit(pen, colour, owner);
            break;
        case 6:
            unit = new DrawEllipseUnit(pen, colour, owner);
            break;
        case 7:
            unit = new DrawCircleUnit(pen, colour, owner);
            break;
        default:
            unit = new DrawArrowLineUnit(pen, colour, owner);
            break;
        }
        const int points = kind <= 1 ? 2 + in.byte() % (kind == 1 ? DrawCurveUnit::kMostFilledPoints - 1 : 40) : 2;
        for (int i = 0; i < points; ++i)
            unit->appendPoint(in.point());
        layer = unit;
    }
    if (in.byte() < 200)
        layer->setUnitId(UnitId {in.serial(), in.byte() < 64 ? int(in.byte()) : -1});
    if (auto *drawn = dynamic_cast<DrawUnit *>(layer); drawn != nullptr && !drawn->isValid()) {
        delete layer;
        return nullptr;
    }
    return layer;
}

// Every field of a unit, texts as their UTF-16 code units.
QString fieldsOf(const DrawLayer *layer)
{
    return pelto::test::unitFields(layer);
}

// What the board holds, as the journal should give it back.
struct Place
{
    int board = 0;
    QString material;
    int page = 0;
    bool operator<(const Place &other) const
    {
        return std::tie(board, material, page) < std::tie(other.board, other.material, other.page);
    }
};

struct Filed
{
    quint64 serial = 0;
    std::shared_ptr<DrawLayer> unit;
};

struct Model
{
    QMap<Place, QVector<Filed>> pages;
    QMap<Place, AuthorRanges> removed;
    quint64 lastSerial = 0;
    quint64 nextSerial = 1;
};

BoardJournal::Bounds unbounded()
{
    BoardJournal::Bounds bounds;
    bounds.pagePoints = std::numeric_limits<qint64>::max() / 4;
    bounds.boardPoints = std::numeric_limits<qint64>::max() / 4;
    bounds.fileBytes = std::numeric_limits<qint64>::max() / 4;
    return bounds;
}

// Reads the file with a journal made anew (a restart), checks it against the model, and hands the kept units to the
// model under new serials, bound as the keeper binds them; the new journal follows the file from then on.
std::unique_ptr<BoardJournal> restart(const QString &path, Model &model, const QStringList &materials)
{
    auto journal = std::make_unique<BoardJournal>(path, kClass, unbounded());
    const std::unique_ptr<BoardJournal::Kept> kept = journal->read();
    if (kept->lastSerial != model.lastSerial)
        pelto::fuzz::fail("the last serial read back is not the one filed");
    QVector<BoardJournal::Change> binds;
    QMap<Place, QVector<Filed>> pages;
    for (int board = 0; board < kBoards.size(); ++board) {
        for (const QString &material : materials) {
            const QMap<int, AuthorRanges> removed = kept->takeRemoved(kBoards.at(board), material);
            for (int page = 0; page < kPages; ++page) {
                const AuthorRanges expected = model.removed.value(Place {board, material, page});
                if (BoardManifest::rangesText(removed.value(page)) != BoardManifest::rangesText(expected))
                    pelto::fuzz::fail("what the class removed from a page is not read back as filed");
            }
            QVector<BoardJournal::KeptUnit> units = kept->take(kBoards.at(board), material);
            for (BoardJournal::KeptUnit &unit : units) {
                Filed filed {model.nextSerial++, std::shared_ptr<DrawLayer>(unit.unit)};
                unit.unit = nullptr;
                pages[Place {board, material, unit.page}].append(filed);
                BoardJournal::Change bind;
                bind.kind = BoardJournal::Change::Bind;
                bind.board = board;
                bind.serial = filed.serial;
                bind.id = unit.id;
                binds.append(bind);
            }
        }
    }
    for (const auto &byMaterial : qAsConst(kept->boards)) {
        for (const auto &units : byMaterial) {
            if (!units.isEmpty())
                pelto::fuzz::fail("a unit is read back on a board or material it was not filed on");
        }
    }
    // Every page in paint order, every field as filed.
    for (auto page = model.pages.cbegin(); page != model.pages.cend(); ++page) {
        const QVector<Filed> back = pages.value(page.key());
        if (back.size() != page->size())
            pelto::fuzz::fail("a page is read back with another count of units");
        for (int i = 0; i < back.size(); ++i) {
            if (fieldsOf(back.at(i).unit.get()) != fieldsOf(page->at(i).unit.get()))
                pelto::fuzz::fail("a unit is read back otherwise than it was filed");
        }
    }
    for (auto page = pages.cbegin(); page != pages.cend(); ++page) {
        if (!page->isEmpty() && !model.pages.contains(page.key()))
            pelto::fuzz::fail("a page is read back that holds nothing");
    }
    model.pages = pages;
    journal->apply(binds);
    return journal;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (pelto::fuzz::initOnce(), true);
    Q_UNUSED(ready)

    const QString path = pelto::fuzz::homeDir() + QStringLiteral("/boards/journal.json");
    QFile::remove(path);
    Input in(data, size);
    // Materials of any text: the class's, and two the input names.
    QStringList materials {QStringLiteral("701"), in.text(6), in.text(6)};
    materials.removeDuplicates();
    Model model;
    auto journal = std::make_unique<BoardJournal>(path, kClass, unbounded());
    journal->read();
    for (int step = 0; step < kMaxChanges && !in.done(); ++step) {
        const uint8_t op = in.byte() % 8;
        BoardJournal::Change change;
        const int board = in.byte() % kBoards.size();
        const QString material = materials.at(in.byte() % materials.size());
        const int page = in.byte() % kPages;
        const Place place {board, material, page};
        change.board = board;
        change.name = kBoards.at(board);
        change.material = material;
        change.page = page;
        switch (op) {
        case 0:
        case 1:
        case 2: {
            DrawLayer *unit = makeUnit(in);
            if (unit == nullptr)
                break;
            QVector<Filed> &units = model.pages[place];
            // On top, or under another (passed on into the page's paint order).
            const int at = op == 2 && !units.isEmpty() ? in.byte() % units.size() : units.size();
            const Filed filed {model.nextSerial++, std::shared_ptr<DrawLayer>(unit)};
            change.kind = BoardJournal::Change::Add;
            change.serial = filed.serial;
            change.below = at < units.size() ? units.at(at).serial : 0;
            const BoardMessages::Page where {kClass, material, page, QSize(965, 500)};
            if (!BoardJournal::describe(*unit, where, &change))
                pelto::fuzz::fail("a unit a board holds has no record");
            units.insert(at, filed);
            journal->apply({change});
            break;
        }
        case 3: {
            QVector<Filed> &units = model.pages[place];
            if (units.isEmpty())
                break;
            change.kind = BoardJournal::Change::Remove;
            change.serials.append(units.takeAt(in.byte() % units.size()).serial);
            journal->apply({change});
            break;
        }
        case 4:
            change.kind = BoardJournal::Change::Clear;
            model.pages.remove(place);
            journal->apply({change});
            break;
        case 5: {
            // The page's memory of removals grew: the board hands all of it, the journal writes what is new.
            AuthorRanges &removed = model.removed[place];
            const QString author = kAuthors.at(in.byte() % kAuthors.size());
            // Serials as members' boards name them (UnitId): up to kMostSerial.
            const quint64 first = in.serial();
            removed[author].add(first, qMin(first + in.byte() % 4, UnitId::kMostSerial));
            change.kind = BoardJournal::Change::Removed;
            change.removed = removed;
            journal->apply({change});
            break;
        }
        case 6: {
            change.kind = BoardJournal::Change::Serial;
            change.serial = in.serial();
            model.lastSerial = qMax(model.lastSerial, change.serial);
            journal->apply({change});
            break;
        }
        default:
            if (in.byte() % 2 == 0) {
                journal->compact();
            } else {
                journal.reset();
                journal = restart(path, model, materials);
            }
            break;
        }
    }
    journal.reset();
    restart(path, model, materials);
    return 0;
}
