/*
 * Shows a grid of pen buttons and reports the drawing kind chosen. All buttons come from the table
 * kPens, of which students get the first entries only. A click runs through slot_selectPen to
 * selectPen, which logs the choice, swaps the pictures and returns the kind for the signal.
 * Calling selectPen directly marks a button without emitting signal_getPenType.
 */
#include "whiteboard/WidgetPens.h"

#include "core/ActionLog.h"
#include "whiteboard/PenButton.h"

#include "ui_WidgetPens.h"

#include <QDebug>
#include <QGridLayout>

namespace {

// Students get a prefix of kPens, so moving an entry across this position changes which pens they
// see.
constexpr int kStudentPenCount = 7;

struct PenEntry
{
    // Base name of the picture; penSheet adds the folder and the ending.
    const char *picture;
    DRAW_TYPE kind;
};

// The ninth button stands for no drawing kind and shows the crossed-out pen.
constexpr PenEntry kPens[WidgetPens::kPenCount] = {
    {"pen1", DRAW_CURVE},
    {"pen2", DRAW_LINE},
    {"pen3", DRAW_RECT},
    {"pen4", DRAW_SQUARE},
    {"pen5", DRAW_ELLIPSE},
    {"pen6", DRAW_CIRCLE},
    {"pen7", DRAW_ARROW},
    {"pen8", DRAW_FILLED_RECT},
    {"pen0", DRAW_NONE},
};

// Index 2 gives pen3.png when selected and pen3_disable.png otherwise. The index is not checked
// here.
QString penSheet(int index, bool selected)
{
    return QStringLiteral("border-image: url(:/image/class/pens/") + QLatin1String(kPens[index].picture)
        + (selected ? QStringLiteral(".png)") : QStringLiteral("_disable.png)"));
}

} // namespace

WidgetPens::WidgetPens(bool studentPens, QWidget *parent)
    : IWidget(parent)
    , ui(std::make_unique<Ui::WidgetPens>())
    , m_studentPens(studentPens)
{
    ui->setupUi(this);
    buildPenButtons();
}

WidgetPens::~WidgetPens() = default;

int WidgetPens::buttonCount() const
{
    return m_studentPens ? kStudentPenCount : kPenCount;
}

void WidgetPens::buildPenButtons()
{
    // The list has nine places in both kinds, so a student's places 7 and 8 stay null.
    m_penButtons.fill(nullptr, kPenCount);
    for (int i = 0; i < buttonCount(); ++i) {
        auto *button = new PenButton(i, kPens[i].kind, penSheet(i, i == 0), ui->widgetColor);
        button->setObjectName(QStringLiteral("btnPen_%1").arg(i));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        if (i == 0)
            button->setSelected(true);
        // Three buttons to a row: index 7 lands in row 2, column 1, counting from 0.
        ui->gridLayout->addWidget(button, i / 3, i % 3);
        connect(button, &QPushButton::clicked, this, &WidgetPens::slot_selectPen);
        m_penButtons[i] = button;
    }
}

void WidgetPens::slot_selectPen()
{
    // sender() is null when the slot is called directly instead of by a signal, and the call then
    // does nothing.
    auto *button = qobject_cast<PenButton *>(sender());
    if (!button)
        return;
    const int index = button->index();
    // The ninth button draws nothing.
    if (index < (m_studentPens ? kStudentPenCount : kPenCount - 1))
        emit signal_getPenType(selectPen(index));
}

DRAW_TYPE WidgetPens::selectPen(int index)
{
    // DRAW_NONE is also the kind of the ninth button, so the result alone does not tell a bad
    // index from that one.
    if (index < 0 || index >= buttonCount()) {
        qWarning("selectPen, index out of range:%d", index);
        return DRAW_NONE;
    }
    ActionLog::instance()->actionClick(
        QStringLiteral("click_pen_type"), QStringLiteral("{value:%1}").arg(int(kPens[index].kind)));
    for (int i = 0; i < buttonCount(); ++i) {
        PenButton *button = m_penButtons.at(i);
        // Only two buttons change: going from 0 to 3 gives button 3 its selected picture and
        // button 0 its disabled one.
        if (i == index) {
            button->setStyleSheet(penSheet(i, true));
            button->setSelected(true);
        } else if (button->isSelected()) {
            button->setStyleSheet(penSheet(i, false));
            button->setSelected(false);
        }
    }
    return kPens[index].kind;
}

void WidgetPens::slot_selectPenType(bool isNotNoneType)
{
    // Falls back to the first pen, the curve, without emitting signal_getPenType.
    if (!isNotNoneType)
        selectPen(0);
}

void WidgetPens::mouseIn()
{
    qInfo("mouseIn");
    // Without a cursor of its own the picker would show the one set on its parent.
    setCursor(Qt::ArrowCursor);
}

void WidgetPens::mouseOut()
{
    qInfo("mouseOut");
}

void WidgetPens::showEvent(QShowEvent *event)
{
    IWidget::showEvent(event);
    qInfo("signal_penPalletShowed");
    emit signal_penPalletShowed();
}

void WidgetPens::hideEvent(QHideEvent *event)
{
    IWidget::hideEvent(event);
    qInfo("signal_penPalletHidden");
    emit signal_penPalletHidden();
}
