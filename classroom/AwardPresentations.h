// The award pictures an award panel keeps over its student tiles: at most one presentation layer per
// student, the pictures and end points of the award kinds, and the gift folder's pictures.
#pragma once

#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QString>

class ModelWidgetVideo;
class PrizeModelAnimation;
class QWidget;
class UserList;

class AwardPresentations
{
public:
    static constexpr int kLastBuiltinKind = 10;
    static constexpr int kTrophyKind = 9;
    // A gift flies like a car.
    static constexpr int kGiftFlightKind = 5;

    // The two roles place their pictures a little differently.
    struct Geometry
    {
        int startYOffset = 0; // start row below the tile's mapped y
        int giftEndYOffset = 0; // end row of a gift below the tile's mapped y
        int rise = 0; // how far a flight first rises above its start
    };

    // panel: the award panel the tile positions are mapped to; layerParent: the scene area the
    // layers are children of.
    AwardPresentations(QWidget *panel, QWidget *layerParent, const Geometry &geometry);

    // A gift's name is its award id: a decimal number above the built-in kinds. Anything else (a
    // word, a built-in kind's number) would send a wrong award id or break the event record.
    static bool isGiftName(const QString &name);
    // Base name (up to the first dot) → path of the folder's "*.png" and "*.jpg" gift pictures; a
    // later file of the same base name replaces an earlier one; other names are left out.
    static QMap<QString, QString> readGiftFolder(const QString &folder);
    // The large picture of a built-in kind beside the program; empty for any other kind.
    static QString picturePath(int kind);
    // Where a kind's picture ends, from the tile's x in its parent and its mapped y.
    static QPoint endPoint(int kind, int tileX, int y, bool even, int giftEndYOffset);

    // Both report whether a presentation was made: false while the tile's last flight still runs.
    bool showAward(ModelWidgetVideo *tile, int kind, bool animated, bool even);
    bool showGift(ModelWidgetVideo *tile, const QString &picture, bool animated);
    // Shows each tile's last award again without flight: a gift as its picture from giftFiles, a
    // built-in kind on alternating sides.
    void showLastAwards(
        const QList<ModelWidgetVideo *> &tiles, UserList *users, const QMap<QString, QString> &giftFiles);
    // After a resize: every layer follows the tile of its student.
    void follow(const QList<ModelWidgetVideo *> &tiles);

    PrizeModelAnimation *presentation(const QString &uid) const;
    int count() const;

private:
    // Null when the tile's last flight still runs; otherwise a fresh layer in place of the old one.
    PrizeModelAnimation *replaceLayer(const QString &uid);
    QPoint mapped(ModelWidgetVideo *tile) const;
    QPoint startPoint(ModelWidgetVideo *tile) const;

    QWidget *m_panel = nullptr;
    QWidget *m_layerParent = nullptr;
    Geometry m_geometry;
    QList<QPointer<PrizeModelAnimation>> m_layers;
};
