// The transparent board class members draw on over H5 courseware: a paint area of fixed aspect ratio
// centred in the board, the units of every page, and mouse input passed through to the page below
// while no tool is active.
#pragma once

#include "whiteboard/BoardCanvas.h"

struct ErasureData;
struct ImMsgInfo;
struct TurnToPageData;
struct UndoDrawData;

class AnimationPaintBoard : public BoardCanvas
{
    Q_OBJECT
public:
    // Width over height of the paint area.
    static constexpr double kAreaRatio = 1.93;

    explicit AnimationPaintBoard(QWidget *parent = nullptr);

    void setClassInfo(UserList *userList, const QString &classId, const QString &materialId);
    // The class's outbox the board sends through; without one (or without a roster) it sends nothing.
    void setOutbox(const ClassOutbox *outbox) { board().setOutbox(outbox); }
    // Clicks go through to the page below whenever no tool is chosen (the teacher's board); otherwise only
    // with hand control.
    void setClicksThroughWithoutTool(bool on);
    // Shows the drawings of a 0-based page.
    void paintMask(int page);
    // Takes back the own last stroke of a 0-based page and tells the class.
    void undo(int page);
    // Erases the shown page (the class's teacher) or the own units on it, and tells the class.
    void erase();
    // Whether the page below may be operated while no tool is active, on a board whose clicks do not always
    // go through.
    void setHandControl(bool on);
    bool handControl() const { return m_handControl; }

signals:
    // The board took a unit a member sent, on the 0-based page (passedOn: the teacher passed it on for its author).
    void receivedUnitPlaced(const ImMsgInfo &info, int page, bool passedOn);

public slots:
    void slot_receiveTurnToPageMsg(const ImMsgInfo &info, const TurnToPageData &pageData);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEvent *event) override;
    // Lets clicks through to the page exactly when no tool is active and the board's rule allows it.
    void toolChanged() override;
    void placeReceived(const ImMsgInfo &info, DrawLayer *unit, int page, bool passedOn) override;

private:
    bool m_handControl = false;
    bool m_clicksThroughWithoutTool = false;
};
