/*
 * Puts a student's award picture on a layer of its own over the award panel. showAward() and
 * showGift() take a fresh layer from replaceLayer(), which refuses while the student's last flight
 * runs, then work out start and end and launch the layer. showLastAwards() feeds them from the
 * member list, and follow() moves the layers after their tiles. m_layers holds guarded pointers,
 * so a layer deleted elsewhere reads as null.
 */
#include "classroom/AwardPresentations.h"

#include "classroom/ModelWidgetVideo.h"
#include "classroom/PrizeModelAnimation.h"
#include "core/Paths.h"
#include "session/UserList.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <QtDebug>

namespace {

// Indexed by kind - 1, as is kEndRows: kind 9, the trophy, takes trophy_big.png and row 60.
const char *const kPictures[AwardPresentations::kLastBuiltinKind]
    = {"crown_big.png", "medal_big.png", "flower_big.png", "doll_big.png", "car_big.png", "ball_big.png",
        "aircraft_big.png", "diamonds_big.png", "trophy_big.png", "freshflower_big.png"};

// End row of the built-in kinds below the tile's mapped y.
const int kEndRows[AwardPresentations::kLastBuiltinKind] = {-110, 160, 160, 150, 150, 150, 150, 150, 60, 140};

} // namespace

// Neither widget is owned, and both must outlive this object. The panel has to be an ancestor of
// the tiles, as QWidget::mapTo() demands.
AwardPresentations::AwardPresentations(QWidget *panel, QWidget *layerParent, const Geometry &geometry)
    : m_panel(panel)
    , m_layerParent(layerParent)
    , m_geometry(geometry)
{ }

bool AwardPresentations::isGiftName(const QString &name)
{
    // At most nine digits, so that toInt() below cannot overflow: 999999999 still fits an int.
    if (name.isEmpty() || name.size() > 9)
        return false;
    for (const QChar c : name) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // Written as the id itself: "011" would be sent as 11 and not be found under that name.
    const int id = name.toInt();
    return id > kLastBuiltinKind && QString::number(id) == name;
}

QMap<QString, QString> AwardPresentations::readGiftFolder(const QString &folder)
{
    QMap<QString, QString> files;
    const QDir dir(folder);
    if (!dir.exists())
        return files;
    const QFileInfoList entries = dir.entryInfoList(
        {QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.baseName();
        if (!isGiftName(name)) {
            qWarning().noquote() << QStringLiteral("not a gift picture: %1").arg(entry.fileName());
            continue;
        }
        files.insert(name, entry.filePath());
    }
    return files;
}

QString AwardPresentations::picturePath(int kind)
{
    if (kind < 1 || kind > kLastBuiltinKind)
        return QString();
    return joinPath(resourcesDir(), QLatin1String(kPictures[kind - 1]));
}

// kEndRows covers kinds 1 to 10 only, so both bounds are tested before the last line reads it.
// With tileX 200 and y 400, kind 1 ends at (227, 290), the trophy at (100, 460) for an even tile
// and (355, 460) for an odd one.
QPoint AwardPresentations::endPoint(int kind, int tileX, int y, bool even, int giftEndYOffset)
{
    if (kind > kLastBuiltinKind)
        return QPoint(tileX + 27, y + giftEndYOffset);
    if (kind == kTrophyKind)
        return QPoint(even ? tileX - 100 : tileX + 155, y + kEndRows[kind - 1]);
    if (kind < 1)
        return QPoint(tileX + 27, y);
    return QPoint(tileX + 27, y + kEndRows[kind - 1]);
}

PrizeModelAnimation *AwardPresentations::presentation(const QString &uid) const
{
    for (const QPointer<PrizeModelAnimation> &layer : m_layers) {
        if (layer && layer->uid() == uid)
            return layer.data();
    }
    return nullptr;
}

int AwardPresentations::count() const
{
    int n = 0;
    for (const QPointer<PrizeModelAnimation> &layer : m_layers)
        n += layer ? 1 : 0;
    return n;
}

PrizeModelAnimation *AwardPresentations::replaceLayer(const QString &uid)
{
    // Backwards, so that removeAt() does not shift an entry still to be visited.
    for (int i = m_layers.size() - 1; i >= 0; --i) {
        PrizeModelAnimation *layer = m_layers.at(i).data();
        if (layer == nullptr) {
            m_layers.removeAt(i);
            continue;
        }
        if (layer->uid() != uid)
            continue;
        if (!layer->isIdle())
            return nullptr;
        // Hiding alone would leave one more layer behind on every show and resize.
        layer->close();
        // Deletion waits for the event loop, so the entry leaves the list at once and
        // presentation() no longer finds the old layer.
        layer->deleteLater();
        m_layers.removeAt(i);
    }
    auto *layer = new PrizeModelAnimation(m_geometry.rise, m_layerParent);
    layer->setUid(uid);
    m_layers.append(layer);
    layer->show();
    return layer;
}

QPoint AwardPresentations::mapped(ModelWidgetVideo *tile) const
{
    return tile->mapTo(m_panel, tile->pos());
}

QPoint AwardPresentations::startPoint(ModelWidgetVideo *tile) const
{
    // The column depends on the scene area alone: at x 0 and 1000 wide, right() is 999 and the
    // column 499 - 80 = 419.
    return QPoint(m_layerParent->geometry().right() / 2 - 80, mapped(tile).y() + m_geometry.startYOffset);
}

bool AwardPresentations::showAward(ModelWidgetVideo *tile, int kind, bool animated, bool even)
{
    if (tile == nullptr)
        return false;
    PrizeModelAnimation *layer = replaceLayer(tile->uid());
    if (layer == nullptr)
        return false;
    // An unknown kind still counts as shown: the old layer has already given way to an empty one,
    // which clears the student's picture.
    if (kind < 1 || kind > kLastBuiltinKind)
        return true;
    const QPoint from = startPoint(tile);
    const QPoint to = endPoint(kind, tile->geometry().left(), mapped(tile).y(), even, m_geometry.giftEndYOffset);
    layer->startAnimation(picturePath(kind), from.x(), from.y(), to.x(), to.y(), kind, animated);
    return true;
}

bool AwardPresentations::showGift(ModelWidgetVideo *tile, const QString &picture, bool animated)
{
    if (tile == nullptr)
        return false;
    PrizeModelAnimation *layer = replaceLayer(tile->uid());
    if (layer == nullptr)
        return false;
    const QPoint from = startPoint(tile);
    // Kind 11 only selects the gift branch of endPoint(), which ignores even; the layer itself
    // gets kGiftFlightKind.
    const QPoint to
        = endPoint(kLastBuiltinKind + 1, tile->geometry().left(), mapped(tile).y(), false, m_geometry.giftEndYOffset);
    layer->startAnimation(picture, from.x(), from.y(), to.x(), to.y(), kGiftFlightKind, animated);
    return true;
}

void AwardPresentations::showLastAwards(
    const QList<ModelWidgetVideo *> &tiles, UserList *users, const QMap<QString, QString> &giftFiles)
{
    // Sides alternate by position in tiles, so a member skipped below still uses up a turn. The
    // list must hold no null.
    for (int i = 0; i < tiles.size(); ++i) {
        if (users == nullptr) {
            qWarning() << "userList is nullptr";
            return;
        }
        ModelWidgetVideo *tile = tiles.at(i);
        Utility::UserInfo member;
        if (!users->getUserByUid(tile->uid(), member))
            continue;
        bool isNumber = false;
        // Parsing and writing back turns "012" into "12", the form readGiftFolder() uses for its
        // keys.
        const int awardId = member.lastAwardId.toInt(&isNumber, 10);
        if (!isNumber || awardId <= 0)
            continue;
        // A gift stays a gift: shown as a built-in kind it would only erase the picture.
        if (awardId > kLastBuiltinKind)
            showGift(tile, giftFiles.value(QString::number(awardId)), false);
        else
            showAward(tile, awardId, false, i % 2 == 0);
        qInfo().noquote() << QStringLiteral("last awardid:") << awardId;
    }
}

void AwardPresentations::follow(const QList<ModelWidgetVideo *> &tiles)
{
    for (const QPointer<PrizeModelAnimation> &layer : m_layers) {
        if (!layer)
            continue;
        // A layer whose student has no tile in the list stays where it is.
        for (ModelWidgetVideo *tile : tiles) {
            if (tile != nullptr && tile->uid() == layer->uid())
                layer->updatePosition(m_layerParent->size(), tile->geometry().left(), mapped(tile).y() + 40);
        }
    }
}
