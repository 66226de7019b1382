#include "whiteboard/BoardKeeper.h"

#include "core/Paths.h"
#include "core/PrivateFile.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "whiteboard/BoardCanvas.h"
#include "whiteboard/BoardMessages.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/TextUnit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtDebug>

namespace {

const QLatin1String kVersionKey("version");
const QLatin1String kClassKey("class");
const QLatin1String kBoardsKey("boards");
const QLatin1String kKindKey("kind");
const QLatin1String kDataKey("data");

// The ids come from the server and the roster: only plain names become a file name, so nothing is ever written
// outside the folder.
bool isPlainId(const QString &id)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return plain.match(id).hasMatch();
}

QString keptBoardsFolder()
{
    return joinPath(dataRootDir(), QStringLiteral("boards"));
}

} // namespace

QString BoardKeeper::pathFor(const QString &classId, const QString &uid)
{
    if (!isPlainId(classId) || !isPlainId(uid))
        return QString();
    return joinPath(keptBoardsFolder(), classId + QLatin1Char('-') + uid + QStringLiteral(".json"));
}

BoardKeeper::BoardKeeper(const QString &path, const QString &classId, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_classId(classId)
{
    m_writeSoon.setSingleShot(true);
    m_writeSoon.setInterval(kWriteDelayMs);
    connect(&m_writeSoon, &QTimer::timeout, this, [this] { write(); });
    removeStale();
    read();
}

BoardKeeper::~BoardKeeper()
{
    flush();
}

// ---- following the boards -----------------------------------------------------------------------

void BoardKeeper::keep(BoardCanvas *board, const QString &boardName)
{
    if (board == nullptr || m_followed.contains(board))
        return;
    m_followed.insert(board, Followed {boardName, QString()});
    connect(board, &BoardCanvas::signal_pageUnitsChanged, this,
        [this, board](const QString &materialId, int page, const DrawLayer *added) {
            onPageChanged(board, materialId, page, added);
        });
    connect(board, &QObject::destroyed, this, [this, board] { m_followed.remove(board); });
}

int BoardKeeper::restore(BoardCanvas *board, const QString &boardName, const QString &materialId)
{
    if (board == nullptr)
        return 0;
    keep(board, boardName);
    m_followed[board].materialId = materialId;
    const QMap<int, QJsonArray> kept = m_boards.value(boardName).value(materialId);
    int restored = 0;
    int dropped = 0;
    m_restoring = board;
    for (auto page = kept.constBegin(); page != kept.constEnd(); ++page) {
        for (const QJsonValue &record : page.value()) {
            int unitPage = -1;
            DrawLayer *unit = unitOf(record, &unitPage);
            // A record is filed on the page it is kept under; one naming another page was not written here.
            if (unit == nullptr || unitPage != page.key()) {
                delete unit;
                ++dropped;
                continue;
            }
            board->addUnit(page.key(), unit);
            ++restored;
        }
    }
    m_restoring = nullptr;
    // What the board shows now is what is kept: records it could not show are not kept on.
    if (dropped > 0) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board: %1 units of material %2 could not be shown")
                                    .arg(dropped)
                                    .arg(BoardMessages::logField(materialId));
        for (auto page = kept.constBegin(); page != kept.constEnd(); ++page)
            onPageChanged(board, materialId, page.key(), nullptr);
    }
    qInfo().noquote() << QStringLiteral("<WhiteBoard> kept board %1 restored: %2 units on %3 pages")
                             .arg(boardName)
                             .arg(restored)
                             .arg(kept.size());
    return restored;
}

QJsonArray BoardKeeper::pageRecords(const QString &boardName, const QString &materialId, int page) const
{
    return m_boards.value(boardName).value(materialId).value(page);
}

QList<int> BoardKeeper::pages(const QString &boardName, const QString &materialId) const
{
    return m_boards.value(boardName).value(materialId).keys();
}

void BoardKeeper::onPageChanged(BoardCanvas *board, const QString &materialId, int page, const DrawLayer *added)
{
    if (m_finished || board == m_restoring || page < 0)
        return;
    const auto followed = m_followed.constFind(board);
    if (followed == m_followed.constEnd())
        return;
    const QString material = materialId.isEmpty() ? followed->materialId : materialId;
    QMap<int, QJsonArray> &pages = m_boards[followed->name][material];
    if (added != nullptr) {
        // A unit is filed on top of the page: its record goes last.
        pages[page].append(unitRecord(*board, material, page, *added));
    } else {
        // Units were taken away: the page is kept as the board has it now.
        QJsonArray records;
        const QList<DrawLayer *> units = board->pageUnits(page);
        for (const DrawLayer *unit : units)
            records.append(unitRecord(*board, material, page, *unit));
        if (records.isEmpty())
            pages.remove(page);
        else
            pages.insert(page, records);
    }
    changed();
}

QJsonObject BoardKeeper::unitRecord(
    const BoardCanvas &board, const QString &materialId, int page, const DrawLayer &unit) const
{
    const BoardMessages::Page where {m_classId, materialId, page, board.surfaceSize()};
    QJsonObject record;
    if (const auto *words = dynamic_cast<const TextUnit *>(&unit)) {
        WBTextData data = BoardMessages::makeTextData(*words, where);
        data.author = unit.ownerId();
        record.insert(kKindKey, int(SendAndReceiveMsg::MsgType_WBText));
        record.insert(kDataKey, data.toJson());
    } else if (const auto *drawn = dynamic_cast<const DrawUnit *>(&unit)) {
        DrawUnitEntity entity = BoardMessages::makeEntity(*drawn, where, false);
        entity.author = unit.ownerId();
        record.insert(kKindKey, int(SendAndReceiveMsg::MsgType_WBDraw_New));
        record.insert(kDataKey, entity.toJson());
    }
    return record;
}

DrawLayer *BoardKeeper::unitOf(const QJsonValue &record, int *page)
{
    const QJsonObject object = record.toObject();
    const QJsonValue data = object.value(kDataKey);
    if (!object.value(kKindKey).isDouble() || !data.isObject())
        return nullptr;
    const int kind = object.value(kKindKey).toInt();
    if (kind == SendAndReceiveMsg::MsgType_WBText) {
        WBTextData text;
        WBTextData::fromJson(data, text);
        if (text.author.isEmpty())
            return nullptr;
        return BoardMessages::textUnitFromData(text.author, text, page, &m_recordLog);
    }
    if (kind == SendAndReceiveMsg::MsgType_WBDraw_New) {
        DrawUnitEntity entity;
        DrawUnitEntity::fromJson(data, entity);
        if (entity.author.isEmpty())
            return nullptr;
        return BoardMessages::unitFromEntity(entity.author, entity, page, &m_recordLog);
    }
    return nullptr;
}

// ---- the file -----------------------------------------------------------------------------------

void BoardKeeper::read()
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (!file.exists())
        return;
    if (file.size() > kMostFileBytes) {
        setAside(QStringLiteral("%1 bytes, more than the %2 a kept board holds").arg(file.size()).arg(kMostFileBytes));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board not read: %1").arg(file.errorString());
        return;
    }
    // The file may have grown since its size was looked at: no more than the bound is read.
    const QByteArray content = file.read(kMostFileBytes + 1);
    file.close();
    if (content.size() > kMostFileBytes) {
        setAside(QStringLiteral("more than the %1 bytes a kept board holds").arg(kMostFileBytes));
        return;
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        setAside(QStringLiteral("not JSON (%1 at %2)").arg(error.errorString()).arg(error.offset));
        return;
    }
    const QJsonObject root = document.object();
    if (!root.value(kVersionKey).isDouble() || root.value(kVersionKey).toInt() != kFormatVersion) {
        setAside(QStringLiteral("version %1, not %2")
                     .arg(root.value(kVersionKey).toVariant().toString().left(16))
                     .arg(kFormatVersion));
        return;
    }
    if (root.value(kClassKey).toString() != m_classId) {
        setAside(QStringLiteral("it keeps another class"));
        return;
    }
    if (!root.value(kBoardsKey).isObject()) {
        setAside(QStringLiteral("it has no boards"));
        return;
    }
    // boards: {name: {material id: {"<0-based page>": [records in paint order]}}}
    QHash<QString, Materials> boards;
    const QJsonObject boardsObject = root.value(kBoardsKey).toObject();
    for (auto board = boardsObject.constBegin(); board != boardsObject.constEnd(); ++board) {
        if (!board.value().isObject()) {
            setAside(QStringLiteral("board %1 is no object").arg(BoardMessages::logField(board.key())));
            return;
        }
        const QJsonObject materials = board.value().toObject();
        for (auto material = materials.constBegin(); material != materials.constEnd(); ++material) {
            if (!material.value().isObject()) {
                setAside(QStringLiteral("material %1 is no object").arg(BoardMessages::logField(material.key())));
                return;
            }
            const QJsonObject pages = material.value().toObject();
            for (auto page = pages.constBegin(); page != pages.constEnd(); ++page) {
                bool isNumber = false;
                const int index = page.key().toInt(&isNumber);
                if (!isNumber || index < 0 || !page.value().isArray()) {
                    setAside(QStringLiteral("page %1 is no page of units").arg(BoardMessages::logField(page.key())));
                    return;
                }
                boards[board.key()][material.key()].insert(index, page.value().toArray());
            }
        }
    }
    m_boards = boards;
}

void BoardKeeper::removeStale() const
{
    if (m_path.isEmpty())
        return;
    const QFileInfo own(m_path);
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

void BoardKeeper::setAside(const QString &why)
{
    const QString aside = m_path + QStringLiteral(".unreadable");
    QFile::remove(aside);
    const bool moved = QFile::rename(m_path, aside);
    qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board not restored: %1; the file is %2")
                                .arg(why, moved ? QStringLiteral("set aside") : QStringLiteral("left in place"));
}

void BoardKeeper::changed()
{
    m_dirty = true;
    if (!m_writeSoon.isActive())
        m_writeSoon.start();
}

void BoardKeeper::flush()
{
    m_writeSoon.stop();
    if (m_dirty)
        write();
}

void BoardKeeper::finish()
{
    m_writeSoon.stop();
    m_finished = true;
    m_dirty = false;
    m_boards.clear();
    if (!m_path.isEmpty() && QFile::exists(m_path) && !QFile::remove(m_path))
        qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board of the finished class not removed");
}

bool BoardKeeper::write()
{
    if (m_finished || m_path.isEmpty())
        return false;
    QJsonObject boards;
    for (auto board = m_boards.constBegin(); board != m_boards.constEnd(); ++board) {
        QJsonObject materials;
        for (auto material = board.value().constBegin(); material != board.value().constEnd(); ++material) {
            QJsonObject pages;
            for (auto page = material.value().constBegin(); page != material.value().constEnd(); ++page)
                pages.insert(QString::number(page.key()), page.value());
            if (!pages.isEmpty())
                materials.insert(material.key(), pages);
        }
        if (!materials.isEmpty())
            boards.insert(board.key(), materials);
    }
    QJsonObject root;
    root.insert(kVersionKey, kFormatVersion);
    root.insert(kClassKey, m_classId);
    root.insert(kBoardsKey, boards);
    const QByteArray content = QJsonDocument(root).toJson(QJsonDocument::Compact);
    if (content.size() > kMostFileBytes) {
        // It could not be read back: the last file written stays.
        qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board not written: %1 bytes, more than the %2 it "
                                               "may hold")
                                    .arg(content.size())
                                    .arg(kMostFileBytes);
        return false;
    }
    // What the class drew is the user's own: the folder and the file are owner-only.
    PrivateFile::makeDir(QFileInfo(m_path).absolutePath());
    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board not written: %1").arg(out.errorString());
        return false;
    }
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(content);
    if (!out.commit()) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> kept board not written: %1").arg(out.errorString());
        return false;
    }
    m_dirty = false;
    return true;
}
