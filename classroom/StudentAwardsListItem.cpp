/*
 * Shows one student as a list row and reports changes of its check box together with the student's
 * uid. The uid comes from the member that setUserInfo stores, so that call has to come before the
 * row's signals can name anyone. A click and a call of setChecked change the same box, so both end
 * in on_checkBox_stateChanged.
 */
#include "classroom/StudentAwardsListItem.h"

#include "ui_StudentAwardsListItem.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kAvatarRadius = 21;

// The picture cut to the avatar's round shape.
QPixmap roundAvatar(const QImage &image, const QSize &size)
{
    QPixmap rounded(size);
    // A new pixmap's content is undefined, and the corners outside the clip are never painted.
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // With a radius of 21 a 42 by 42 picture becomes a full circle; a larger one only gets rounded
    // corners.
    clip.addRoundedRect(QRectF(QPointF(0, 0), size), kAvatarRadius, kAvatarRadius);
    painter.setClipPath(clip);
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    return rounded;
}

} // namespace

StudentAwardsListItem::StudentAwardsListItem(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::StudentAwardsListItem>())
{
    ui->setupUi(this);
    ui->labAvatar->setPixmap(QPixmap(QStringLiteral(":/image/class/default_chathead.png")));
}

StudentAwardsListItem::~StudentAwardsListItem() = default;

void StudentAwardsListItem::setUserInfo(const Utility::UserInfo &member, bool inChannel)
{
    // Stored before the box is touched, because ticking it emits the signal with this member's
    // uid.
    m_member = member;
    const QImage avatar(member.avatar);
    if (!avatar.isNull())
        ui->labAvatar->setPixmap(QPixmap::fromImage(avatar));
    ui->labNickName->setText(QStringLiteral("%1  %2").arg(member.name, member.uid));
    // A member outside the channel leaves the box as it is; nothing is unticked here.
    if (inChannel)
        ui->checkBox->setChecked(true);
}

void StudentAwardsListItem::setChecked(bool checked)
{
    ui->checkBox->setChecked(checked);
}

bool StudentAwardsListItem::isChecked() const
{
    return ui->checkBox->isChecked();
}

void StudentAwardsListItem::setAvatar(const QString &picture)
{
    if (picture.isEmpty())
        return;
    const QImage image(picture);
    // An unreadable file keeps the picture shown now.
    if (image.isNull())
        return;
    // The minimum size does not depend on whether the row has been laid out yet.
    ui->labAvatar->setPixmap(roundAvatar(image, ui->labAvatar->minimumSize()));
}

void StudentAwardsListItem::on_checkBox_stateChanged(int arg1)
{
    if (arg1 == Qt::Checked)
        emit signal_checkedState(m_member.uid, true);
    else if (arg1 == Qt::Unchecked)
        emit signal_checkedState(m_member.uid, false);
}
