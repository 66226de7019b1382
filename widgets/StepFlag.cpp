#include "widgets/StepFlag.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <array>

namespace {

struct FlagLook
{
    QRect geometry;
    const char *sheet;
};

// The flag pictures are part of the drawing of each state, so the sheet travels with the geometry.
const std::array<FlagLook, 3> kLooks {{
    {QRect(38, 3, 23, 19), "QLabel{border-image: url(:/image/class/studay/complete.png);}"},
    {QRect(43, 2, 11, 11), "QLabel{border-image: url(:/image/class/studay/unfinished.png);}"},
    {QRect(30, 0, 36, 24), "QLabel{border-image: url(:/image/class/studay/ingeneration.png);}"},
}};

} // namespace

void setStepFlagState(QWidget *label, int state)
{
    if (!label || state < 0 || state >= int(kLooks.size()))
        return;
    const FlagLook &look = kLooks[size_t(state)];
    label->setGeometry(look.geometry);
    label->setStyleSheet(QString::fromLatin1(look.sheet));
}

void setStepFlagDone(QWidget *label, bool done)
{
    setStepFlagState(label, done ? 0 : 1);
}
