/*
 * Turns the server's text fields into one row of a class list and paints it. setClassInfo keeps
 * the status and begin time and fills the labels, while setMaterialReady keeps the material flag.
 * setSelected picks the look from the status and the flag together, so it shows the right icon
 * only once both have been given. setMaterialReady always repaints, setClassInfo only for a status
 * above 0.
 */
#include "home/ClassListItem.h"

#include "ui_ClassListItem.h"

#include "core/TimeUtil.h"
#include "net/TeacherRecords.h"

#include <QDateTime>
#include <QHash>

namespace {

QString iconSheet(const char *picture)
{
    return QStringLiteral("background-image: url(:/image/class/%1)").arg(QLatin1String(picture));
}

// A decimal text of the server; anything else reads as 0, and a begin time outside int as 0 too.
int numberOf(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

ClassListItem::ClassListItem(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ClassListItem>())
{
    ui->setupUi(this);
}

// Defaulted here because unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
ClassListItem::~ClassListItem() = default;

// A public id that is empty, "0" or not a number falls through to free_try: "12" with "1" gives
// "P", "0" with "1" gives "F".
QString ClassListItem::typeLetter(const QString &pubClsId, const QString &freeTry)
{
    bool ok = false;
    const qlonglong publicId = pubClsId.trimmed().toLongLong(&ok);
    if (ok && publicId != 0)
        return QStringLiteral("P");
    // The lesson kinds of free_try; a public lesson id wins over them.
    static const QHash<int, QString> letters {{0, QStringLiteral("R")}, {1, QStringLiteral("F")},
        {2, QStringLiteral("E")}, {3, QStringLiteral("P")}, {100, QStringLiteral("T")}};
    const int kind = freeTry.trimmed().toInt(&ok);
    // A kind without an entry, such as 7, gives the empty string that value() returns by default.
    return ok ? letters.value(kind) : QString();
}

void ClassListItem::setClassInfo(const TeacherClassDetail &detail)
{
    m_status = numberOf(detail.status);
    m_beginTime = numberOf(detail.begin_time);
    ui->labelTime->setText(formatClock(QDateTime::fromSecsSinceEpoch(m_beginTime), QStringLiteral("hh:mm")));
    ui->labelEmtey->hide();
    ui->labelClassState->setText(typeLetter(detail.pub_cls_id, detail.free_try));
    ui->labelLevel->setText(detail.material.level);
    if (m_status > 0)
        setSelected(false);
    m_classId = detail.class_id;
    qInfo().noquote() << "setClassInfo classId:" << m_classId;
}

void ClassListItem::setEmptyRow()
{
    ui->labelClassState->hide();
    ui->labelTime->hide();
    ui->labelLevel->hide();
    ui->widgetMaterial->hide();
    ui->labelEmtey->show();
}

void ClassListItem::setMaterialReady(bool ready)
{
    m_materialReady = ready;
    setSelected(false);
}

void ClassListItem::setSelected(bool selected)
{
    // Selecting swaps only the icon; the text keeps the colour of the last unselected paint.
    if (selected) {
        ui->labelMaterial->setStyleSheet(
            iconSheet(m_materialReady ? "material_ready_select.png" : "mater_download_select.png"));
        return;
    }
    // Status 1 or 2 gets the darker text and the normal icons; 0, 3 and above get the paler
    // overdue look.
    if (isActive()) {
        setStyleSheet(QStringLiteral("color:#525252;"));
        ui->labelMaterial->setStyleSheet(
            iconSheet(m_materialReady ? "material_ready.png" : "material_need_download.png"));
    } else {
        setStyleSheet(QStringLiteral("color:#ABAAA9;"));
        ui->labelMaterial->setStyleSheet(
            iconSheet(m_materialReady ? "material_ready_overdue.png" : "material_download_overdue.png"));
    }
}
