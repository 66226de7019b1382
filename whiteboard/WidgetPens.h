// The pen picker of the class window: one button per drawing kind (seven for students, nine for
// teachers); the choice goes to the boards.
#pragma once

#include "whiteboard/DrawLayer.h"
#include "widgets/IWidget.h"

#include <QVector>

#include <memory>

class PenButton;

namespace Ui {
class WidgetPens;
}

class WidgetPens : public IWidget
{
    Q_OBJECT
public:
    static constexpr int kPenCount = 9;

    // studentPens: the seven pens a student draws with, not the teacher's nine.
    explicit WidgetPens(bool studentPens, QWidget *parent = nullptr);
    ~WidgetPens() override;

    void buildPenButtons();
    // Marks the button at index as chosen and returns its kind.
    DRAW_TYPE selectPen(int index);

    // Nine entries; the last two are null with the student pens.
    QVector<PenButton *> penButtons() const { return m_penButtons; }

signals:
    void signal_getPenType(DRAW_TYPE penType);
    void signal_penPalletShowed();
    void signal_penPalletHidden();

public slots:
    void slot_selectPen();
    void mouseIn() override;
    void mouseOut() override;
    void slot_selectPenType(bool isNotNoneType);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int buttonCount() const;

    std::unique_ptr<Ui::WidgetPens> ui;
    QVector<PenButton *> m_penButtons;
    const bool m_studentPens;
};
