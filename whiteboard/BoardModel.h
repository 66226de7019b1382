// One class board without its widget: the units of every page in paint order with their serials, what the class
// removed from each page, what each member may draw here, the members' messages that change it (300, 305, 304, 303,
// 306 and a catch-up's manifest), the own units it sends, and the catch-ups of members who entered the class.
//
// The board decides what may change it: a message of the class reaches it through its take functions, which check the
// class and the sender before any work. It sends its own units, undos and erases to the class through the class's
// outbox. A canvas in front of it draws what it holds and asks it to change (an own unit drawn, an undo, an erase); it
// repaints on the board's change signals. In a class the session makes the boards, hands them their roster, outbox
// and the class's messages, and the windows show them; outside a class (a preview) a canvas makes its own. GUI thread
// only.
#pragma once

#include "core/LogSummary.h"
#include "protocol/DrawUnitData.h"
#include "protocol/DrawUnitEntity.h"
#include "protocol/ErasureData.h"
#include "protocol/UndoDrawData.h"
#include "protocol/WBTextData.h"
#include "whiteboard/BoardMessages.h"
#include "whiteboard/BoardUnits.h"
#include "whiteboard/StrokeAllowance.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class BoardCatchUp;
class ClassOutbox;
class DrawLayer;
class DrawUnit;
class TextUnit;
class UserList;
struct ImMsgInfo;

class BoardModel : public QObject
{
    Q_OBJECT
public:
    // What a board asks the one in front of it about a received unit it took: where the rebuilt unit goes (a
    // student's board follows the teacher's drawing to its page). Unset: fileReceived().
    using PlaceReceived = std::function<void(const ImMsgInfo &info, DrawLayer *unit, int page, bool passedOn)>;

    explicit BoardModel(QObject *parent = nullptr);
    ~BoardModel() override;

    // ---- where the board is: in a class, set by the class's boards; outside one, through the canvas showing it ----

    // The class's roster (its teacher, the own user, who reads what); null outside a class.
    void setUserList(UserList *userList) { m_userList = userList; }
    UserList *userList() const { return m_userList; }
    // What the board sends goes through the class's outbox, as the logged-in user; null outside a class.
    void setOutbox(const ClassOutbox *outbox) { m_outbox = outbox; }
    const ClassOutbox *outbox() const { return m_outbox; }
    void setClassId(const QString &classId) { m_classId = classId; }
    QString classId() const { return m_classId; }
    void setMaterialId(const QString &materialId) { m_materialId = materialId; }
    // The pages of the material shown (0: not known yet): what the class removed is remembered only there.
    void setPageCount(int pages) { m_units.setPageCount(pages); }
    int pageCount() const { return m_units.pageCount(); }
    QString materialId() const { return m_materialId; }
    // The 0-based page shown, where own units go and a catch-up starts.
    void setCurrentPage(int page) { m_currentPage = page; }
    int currentPage() const { return m_currentPage; }
    // The drawing surface's size in pixels, which the wire's page geometry is computed against.
    void setSurfaceSize(const QSize &size) { m_surfaceSize = size; }
    QSize surfaceSize() const { return m_surfaceSize; }
    // What another board was told of the above (a canvas handed the class's board keeps where it is).
    void takePlaceOf(const BoardModel &other);
    void setPlaceReceived(PlaceReceived place) { m_placeReceived = std::move(place); }

    QString ownUid() const;
    // The class's teacher's uid; empty outside a class.
    QString teacherUid() const;
    // The class hears this board: it is in a class (its roster is there) and was handed the class's outbox.
    bool sendsToClass() const;
    // Lines about received messages: a flood from one sender writes a few a second and a count.
    LogSummary &messageLog() const { return m_messageLog; }

    // ---- units ----

    // The units of a page in paint order; empty when the page has none.
    QList<DrawLayer *> pageUnits(int page) const { return m_units.units(page); }
    bool hasPageEntry(int page) const { return m_units.contains(page); }
    // The serial the board filed the unit under (see BoardUnits::serials()); 0 for null or a unit not filed here.
    quint64 serialOf(const DrawLayer *unit) const { return m_units.serialOf(unit); }
    const BoardUnits &units() const { return m_units; }

    // Files the unit on the page (the board owns it).
    void addUnit(int page, DrawLayer *unit);
    // Files the unit at the index of the page's paint order (past the end: as addUnit()).
    void insertUnit(int page, int index, DrawLayer *unit);
    // An erase of the page also starts where the units the class's teacher passes on for that page go (see
    // fileReceived()). The units it takes are remembered as removed unless rememberTaken is false.
    void clearPage(int page, bool rememberTaken = true);
    void clearUserUnits(const QString &uid, int page);
    void removeLastStroke(const QString &uid, int page);
    // The author's units of the page among the serials. fromMember: the author said so herself (her undo, her
    // answer to a catch-up), so only what a board could have held of it is remembered, and it does not make the page
    // one this board knows.
    void removeIds(const QString &author, int page, const SerialRanges &serials, bool fromMember = false);
    // Every page's units go (another document); a catch-up under way stops.
    void clear();
    // Files a received unit on its page. A member brought level with a page gets the teacher's erase of the page
    // and then the page's units in paint order, passed on, while the class may draw on: those units go in that
    // order from the page's start, before what arrived live meanwhile; others at the end.
    void fileReceived(int page, DrawLayer *unit, bool passedOn);

    // What this board's last removal took: every author's ids (a 303's `removed`), or the serials of one
    // author's (a 306's `units`).
    QString lastRemovedText() const;
    QString lastRemovedSerials(const QString &uid) const;
    // What the class removed from a page as this board knows it, and more of it to remember (a kept board's).
    AuthorRanges removedIds(int page) const { return m_units.removedIds(page); }
    void rememberRemoved(int page, const AuthorRanges &removed) { m_units.rememberRemoved(page, removed); }

    // ---- the own units: filed on the current page and sent to the class ----

    // A finished own unit: filed and sent, unless the members' boards would refuse it (then it is deleted). True
    // when filed.
    bool fileOwnUnit(DrawUnit *unit);
    // A placed own text: filed and sent, unless the members' boards would refuse it (then it is deleted).
    bool fileOwnText(TextUnit *unit);
    // A finished unit: one 305 when every member in the channel reads it, else 300 segments.
    void sendStroke(DrawUnit *unit);
    void sendSegmentedDrawMsg(DrawUnit *unit, int maxPoints);
    // The current page and its surface, as the wire computations take them.
    BoardMessages::Page boardPage() const { return boardPage(m_currentPage); }
    // A page as the wire computations take it, at the surface of the shown page.
    BoardMessages::Page boardPage(int page) const;

    // ---- the class's messages, as its inbox hands them ----

    // Whether a message may change this board: it names the board's class and its sender is a member of the class's
    // roster. A refusal is logged a few times a second per sender.
    bool acceptsMessage(const ImMsgInfo &info, const QString &classId, int type) const;
    // Each is checked (acceptsMessage()) before any work, then taken as the receive function below takes it; an
    // erase is the class's teacher's when the roster says its sender is the teacher.
    void takeDrawMsg(const ImMsgInfo &info, const DrawUnitData &data);
    void takeNewDrawMsg(const ImMsgInfo &info, const DrawUnitEntity &data);
    void takeTextMsg(const ImMsgInfo &info, const WBTextData &data);
    void takeErasure(const ImMsgInfo &info, const ErasureData &data);
    void takeUndo(const ImMsgInfo &info, const UndoDrawData &data);

    // ---- the own user's undo and erase, taken here and told to the class ----

    // Her last stroke of the page goes; the class is told which units (a 306).
    void undoOwn(int page);
    // The class's teacher erases the page, a member her own units of it; the class is told what went (a 303).
    void eraseOwn(int page);

    // ---- what members send (checked by the take functions above) ----

    // A member's unit (300, 305, 304): filed on its page when the board accepts the message.
    void receiveDrawMsg(const ImMsgInfo &info, const DrawUnitData &data);
    void receiveNewDrawMsg(const ImMsgInfo &info, const DrawUnitEntity &data);
    void receiveTextMsg(const ImMsgInfo &info, const WBTextData &data);
    // A received 303 (the caller has checked its class and sender): the class's teacher's erase empties the page, a
    // member's takes her own units; either way the units it names stay removed here (on a member's board the
    // teacher's erase keeps away only those, not every unit it took). A 303 carrying a catch-up's manifest, or a
    // part of it, erases nothing: from the class's teacher, this board merges the page with hers (drops what the
    // class removed, keeps what she lacks, asks her for what it lacks, and sends the class again its own units she
    // lacks); to the teacher's board, it is a member's answer to her catch-up.
    void receiveErasure(const ImMsgInfo &info, const ErasureData &data, bool fromTeacher);
    // A received 306: the sender's units it names, or, when it names none, her last stroke of the page.
    void receiveUndo(const ImMsgInfo &info, const UndoDrawData &data);

    // ---- a member who entered or re-entered the class gets the board as this board has it ----

    // To that member alone, through the class's outbox: every page this board knows, the shown one first, each
    // erased and then its units in paint order, as fast as the broker lets this sender publish. Asked again, it
    // starts over. True when a catch-up runs (its end is told by catchUps()); false when nothing is sent.
    bool catchUpMember(const QString &uid);
    // The member left: her catch-up ends (or, held, never starts).
    void stopCatchUp(const QString &uid);
    void stopCatchUps();
    // This board's catch-ups send within the other's allowance from now on: one program's boards share one.
    void shareCatchUpAllowance(const BoardModel &other);
    // While held (the board is still being filled with what it kept), a member's catch-up waits; released, the
    // waiting ones start.
    void holdCatchUps(bool held);
    const BoardCatchUp &catchUps() const { return *m_catchUp; }

signals:
    // 300, 305 and 304 of an own unit, as the board makes them (and sends them, when the class hears it).
    void signal_sendDrawMsg(const DrawUnitData &data);
    void signal_sendNewDrawMsg(const DrawUnitEntity &data);
    void signal_sendInputTextMsg(const WBTextData &data);
    // The units of a page changed: `added` was filed on top of it (valid during the call only), or, when null,
    // units were taken away or one was filed below others. The material is the board's at that moment.
    void signal_pageUnitsChanged(const QString &materialId, int page, const DrawLayer *added);
    // The same changes one by one, for whoever mirrors the board at the cost of each change: a unit was filed at the
    // index of the page's paint order under its serial (valid during the call only); units were taken away (an undo,
    // a member's units erased), by their serials; every unit of the page went (the page erased).
    void signal_unitAdded(const QString &materialId, int page, int index, quint64 serial, const DrawLayer *unit);
    void signal_unitsRemoved(const QString &materialId, int page, const QVector<quint64> &serials);
    void signal_pageCleared(const QString &materialId, int page);
    // Just before units of the page go from [first, first + count) of its paint order, one after another (still
    // valid during the call): a canvas paints again only where they lay.
    void signal_unitsGoing(int page, int first, const QList<DrawLayer *> &units);

private:
    // Sends to the class through its outbox, when the class hears this board.
    template<typename Data> void sendToClass(const Data &data, int type) const;
    template<typename Data, typename Rebuild>
    void receiveUnit(const ImMsgInfo &info, const Data &data, int type, int wirePage, Rebuild rebuild);
    // The points of each message sendStroke() would send for the unit, as the members' boards count them.
    QVector<int> sentPoints(const DrawUnit &unit) const;
    // Whether the own units of those points may go on the current page by the rule the members' boards apply to
    // this member; they are taken from its allowance then. A refusal is logged naming what (a stroke, a text).
    bool admitOwn(const QString &uid, const QVector<int> &points, const QString &what);
    // Whether a received unit of the owner fits in what the owner's units may hold on the page and in what the
    // sender may send a second; a refused one is logged once per owner or sender and reason.
    bool admitReceived(const QString &sender, const QString &owner, const DrawLayer *unit, int page, int type);
    // Whether the unit a sender sent naming author is filed as the author's (BoardMessages::isPassedOn()); an
    // author named otherwise is logged once per sender.
    bool takesAuthor(const QString &sender, const QString &author, int type);
    // Units of the page are taken away from [first, first + count) of its paint order: the passed-on units'
    // index of the page moves back by those before it.
    void passedOnUnitsRemoved(int page, int first, int count);
    // Of serials a member named as removed, what one removal may name and what a board could have held: none
    // stamped by a clock more than a day ahead of this one.
    static SerialRanges couldHaveHeld(SerialRanges serials);
    void takeManifest(const ImMsgInfo &info, int page, const ErasureData &data, bool fromTeacher);
    void mergePage(const QString &teacher, int page, const BoardManifest::Content &content);
    // A 303 of the catch-up's exchange to the class's teacher alone.
    void answerTeacher(const QString &teacher, int page, const BoardManifest::Content &answer);
    // The own units of the page with an id that the class did not remove and that are not among those held, sent to
    // the class again.
    void resendOwn(int page, const SerialRanges &held);
    // Units of the page were taken away (their serials): its followers are told.
    void unitsTaken(int page, const QVector<quint64> &serials);

    BoardUnits m_units;
    UserList *m_userList = nullptr;
    const ClassOutbox *m_outbox = nullptr;
    QString m_classId;
    QString m_materialId;
    int m_currentPage = 0;
    QSize m_surfaceSize;
    PlaceReceived m_placeReceived;
    mutable LogSummary m_messageLog {QStringLiteral("<WhiteBoard> received messages")};
    // What each member may draw here, the own user included (its own units are held to the members' rule); the
    // class's teacher, who also sends newcomers the whole board, is taken at what the broker lets her send.
    StrokeAllowance m_allowance;
    StrokeAllowance m_teacherAllowance {StrokeAllowance::kClassTeacher};
    // Per page erased by the class's teacher, where the next unit the teacher passes on for that page goes.
    QHash<int, int> m_passedOnIndex;
    // Senders whose units named an author that was not taken, each logged once.
    QSet<QString> m_authorIgnored;
    BoardCatchUp *m_catchUp = nullptr; // a child
    bool m_catchUpsHeld = false;
    QStringList m_heldCatchUps;
};
