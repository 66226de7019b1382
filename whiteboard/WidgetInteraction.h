// The drawing tool bar under the board, shared by the student and the teacher kind: its drawing
// buttons drive the board that shows the material, the others go to the class window.
#pragma once

#include "core/CourseMaterialType.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QVector>
#include <QWidget>

class IClassWindowTools;
class IDrawingBoard;
class QPushButton;

class WidgetInteraction : public QWidget
{
    Q_OBJECT
public:
    // The widget is made without a parent (the class window puts it into its layout); parent is
    // kept to find the class window.
    explicit WidgetInteraction(QWidget *parent);
    ~WidgetInteraction() override;

    virtual void setMessageWarn(bool warn);
    virtual void setDrawToolsEnabled(bool enable) = 0;

public slots:
    virtual void slot_setClickedTextBtn(bool checked);
    virtual void slot_setClickedPenBtn(bool checked);
    virtual void slot_setClickedChatBnt(bool checked);
    virtual void slot_setEnablePenBtn(bool enable);
    virtual void slot_setEnableTextBtn(bool enable);
    virtual void slot_setColorBtnImg(int idx) = 0;
    // Points the drawing buttons at the board of the material type, away from the other board.
    void slot_setBrushObject(CourseMaterialType type);

public:
    virtual void setPenBtnActiveLook(bool active);
    // The pen button's rectangle placed at its position on the screen.
    virtual QRect penBtnGlobalRect();

signals:
    void signal_btnPen_hovered_changed(bool hovered);

protected:
    struct Buttons
    {
        QPushButton *pen = nullptr;
        QPushButton *text = nullptr; // teacher only
        QPushButton *undo = nullptr;
        QPushButton *erase = nullptr;
        QPushButton *color = nullptr;
        QPushButton *chat = nullptr;
    };

    // Also watches the pen and the eraser for the pointer.
    void setButtons(const Buttons &buttons);
    const Buttons &buttons() const { return m_buttons; }
    // The class window that made this tool bar, or null when the parent is something else.
    IClassWindowTools *classWindow() const;
    QWidget *classWindowWidget() const { return m_parentWidget.data(); }
    // What both kinds connect when made by a class window: the brush target, pen click and hover,
    // colour and chat.
    void connectClassWindowButtons();
    void setPenHoverWatch(bool on);
    // The student's disabled pen reports no hovering; the teacher's does.
    virtual bool reportsDisabledPenHover() const = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectBoard(IDrawingBoard *board);
    void disconnectBoard(IDrawingBoard *board);

    Buttons m_buttons;
    QPointer<QWidget> m_parentWidget;
    IClassWindowTools *m_classWindow = nullptr;
    QHash<IDrawingBoard *, QVector<QMetaObject::Connection>> m_boardConnections;
};
