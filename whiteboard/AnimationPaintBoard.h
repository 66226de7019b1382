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
    // Shows the drawings of a 0-based page.
    void paintMask(int page);
    // Takes back the own last stroke of a 0-based page and tells the class.
    void undo(int page);
    // Whether a student may operate the page below; a teacher always may while no tool is active.
    void setHandControl(bool on);
    bool handControl() const { return m_handControl; }

public slots:
    void slot_onBtnEraseClicked(bool bTeacher);
    // The view forwards these, and the drawing messages, after its class and page checks; senderType
    // is the sender's member type (1 student, 2 teacher, 0 unknown).
    void slot_receiveErasureMsg(const ImMsgInfo &info, const ErasureData &erasureData, int senderType);
    void slot_receiveUndoDrawMsg(const ImMsgInfo &info, const UndoDrawData &undoData, int senderType);
    void slot_receiveTurnToPageMsg(const ImMsgInfo &info, const TurnToPageData &pageData);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEvent *event) override;
    // Lets clicks through to the page exactly when the role's rule says so.
    void toolChanged() override;

private:
    bool m_handControl = false;
};
