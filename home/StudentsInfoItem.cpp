/*
 * Fills one student card from a TeacherStudentInfo record. A new card starts with the wishes area
 * and its labels hidden; the caller then picks setProposals or hideProposals, and setStudentInfo
 * sets the texts, the gender pictures and, when there is a web address, the avatar.
 */
#include "home/StudentsInfoItem.h"

#include "ui_StudentsInfoItem.h"

#include "net/TeacherRecords.h"
#include "widgets/NetworkImageReplyHolder.h"
#include "widgets/WebPageOpener.h"

#include <QLabel>
#include <QUrl>

StudentsInfoItem::StudentsInfoItem(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::StudentsInfoItem>())
{
    ui->setupUi(this);
    ui->labelPersonalPerference->hide();
    ui->scrollArea->hide();
    for (QLabel *wish : {ui->label_demondsone, ui->label_demondstwo, ui->label_demondsthree}) {
        // Wishes are typed by parents: never read as rich text.
        wish->setTextFormat(Qt::PlainText);
        wish->hide();
        wish->adjustSize();
    }
}

StudentsInfoItem::~StudentsInfoItem() = default;

void StudentsInfoItem::setStudentInfo(const TeacherStudentInfo &student)
{
    ui->labelStudentName->setText(student.nickname);
    ui->labelAgeNum->setText(student.age);
    ui->labelUid->setText(student.id);
    bool ok = false;
    // Only the number 1, with blanks around it allowed, counts as a boy; "2", an empty text or a
    // word all take the girl pictures. toInt sets ok before && reads it.
    const bool boy = student.gender.trimmed().toInt(&ok) == 1 && ok;
    ui->labelStudentHead->setStyleSheet(boy ? QStringLiteral("background-image: url(:/image/class/boy.png)")
                                            : QStringLiteral("background-image: url(:/image/class/girl.png)"));
    ui->label_gender->setStyleSheet(boy ? QStringLiteral("background-image: url(:/image/class/icon_boy.png)")
                                        : QStringLiteral("background-image: url(:/image/class/icon_girl.png)"));
    // Without a picture the gender one stays. The server names a web address; a local path from it
    // could point the picture loader at any file (a device never ends), so it is not followed.
    const QUrl avatar(student.avatar);
    // The gender picture has to be set before this point, because both early returns rely on it.
    if (student.avatar.isEmpty())
        return;
    if (!WebPageOpener::isWebPage(avatar)) {
        qWarning("student avatar is not a web address, gender picture kept, student:%s", qUtf8Printable(student.id));
        return;
    }
    NetworkImageReplyHolder::downloadImage(
        this, student.avatar, ui->labelStudentHead, QStringLiteral("QLabel"), true, true, QString(), QString());
}

void StudentsInfoItem::setProposals(const QStringList &proposals)
{
    ui->scrollArea->show();
    ui->labelPersonalPerference->show();
    QLabel *const labels[kMaxWishes] = {ui->label_demondsone, ui->label_demondstwo, ui->label_demondsthree};
    // Stops at the shorter of the two lengths: five wishes fill three labels, one wish fills only
    // the first. Labels beyond the list are not touched, so on a new card they stay hidden as the
    // constructor left them.
    for (int i = 0; i < kMaxWishes && i < proposals.size(); ++i) {
        labels[i]->setText(proposals.at(i));
        labels[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        labels[i]->setVisible(true);
    }
}

void StudentsInfoItem::hideProposals()
{
    ui->scrollArea->hide();
    ui->labelPersonalPerference->hide();
}
