/*
 * Builds a title strip over a scrolling grid of pictures and reports which picture is clicked. The
 * constructor makes the grid with one blank cell, and setGiftFiles puts the pictures after it.
 * Each gift item carries its own name and path as user data, so the click slot needs nothing but
 * the item to emit signal_sendGift.
 */
#include "classroom/WidgetMoreGifts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QtDebug>

namespace {

const char kScrollBarSheet[]
    = "QScrollBar:vertical{width:10px;background:rgba(0,0,0,0%);margin:0px,0px,0px,0px;padding-top:9px;"
      "padding-bottom:9px;}QScrollBar::handle:verticalScrollBar{width:10px;background:rgba(20,20,20,25%);"
      "border-radius:4px;min-height:20;}QScrollBar::handle:verticalScrollBar:hover{width:10px;"
      "background:rgba(20,20,20,50%); border-radius:4px;min-height:20;}QScrollBar::add-line:verticalScrollBar{"
      "height:9px;width:10px;border-image:url(:/images/a/3.png);subcontrol-position:bottom;}"
      "QScrollBar::sub-line:verticalScrollBar{height:9px;width:10px;border-image:url(:/images/a/1.png);"
      "subcontrol-position:top;}QScrollBar::add-line:verticalScrollBar:hover{height:9px;width:10px;"
      "border-image:url(:/images/a/4.png);subcontrol-position:bottom;}QScrollBar::sub-line:vertical:hover{"
      "height:9px;width:10px;border-image:url(:/images/a/2.png);subcontrol-position:top;}"
      "QScrollBar::add-page:verticalScrollBar,QScrollBar::sub-page:verticalScrollBar{background:rgba(0,0,0,10%);"
      "border-radius:4px;}";

constexpr int kGiftSize = 95;

} // namespace

WidgetMoreGifts::WidgetMoreGifts(QWidget *parent)
    : BaseMainWidget(parent)
{
    // Qt needs the type registered at run time before a UserDataItem can pass through a queued
    // connection; repeating this for another panel changes nothing.
    qRegisterMetaType<UserDataItem>("UserDataItem");
    setObjectName(QStringLiteral("WidgetMoreGifts"));
    setWindowTitle(QStringLiteral("Form"));
    resize(360, 432);

    auto *title = new QWidget(this);
    title->setObjectName(QStringLiteral("widget"));
    title->setAttribute(Qt::WA_StyledBackground);
    title->setGeometry(0, 0, 360, 40);
    title->setMinimumSize(360, 40);
    title->setStyleSheet(QStringLiteral("QWidget#widget{\n\n\tbackground-color: rgb(234, 234, 234);\n}"));
    auto *row = new QHBoxLayout(title);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(5);
    row->setContentsMargins(8, 8, 8, 8);
    // This spacer and its twin after the label centre the title in the room left of the close
    // button, not in the whole strip.
    row->addSpacerItem(new QSpacerItem(119, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *label = new QLabel(tr("More gift"), title);
    label->setObjectName(QStringLiteral("labTitle"));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label->setStyleSheet(QStringLiteral("font: 15px \"微软雅黑\";"));
    row->addWidget(label);
    row->addSpacerItem(new QSpacerItem(119, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *close = new QPushButton(title);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setFixedSize(16, 16);
    close->setStyleSheet(QStringLiteral("border-image: url(:/image/class/alert_msg_detail_close.png);"));
    row->addWidget(close);
    // No setupUi call runs here to match the slot by its on_ name, so the button depends on this
    // connect.
    connect(close, &QPushButton::clicked, this, &WidgetMoreGifts::on_btnClose_clicked);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listWidget"));
    // Starts where the 40 px strip ends, leaving 1 px on each side (1 + 358 + 1 = 360) and 2 px
    // below (40 + 390 = 430 of 432).
    m_list->setGeometry(1, 40, 358, 390);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setViewMode(QListView::IconMode);
    m_list->verticalScrollBar()->setStyleSheet(QLatin1String(kScrollBarSheet));
    connect(m_list, &QListWidget::itemClicked, this, &WidgetMoreGifts::slot_onListWidgetItemClicked);

    auto *empty = new QListWidgetItem(m_list);
    empty->setFlags(Qt::ItemIsEnabled);
}

WidgetMoreGifts::~WidgetMoreGifts() = default;

void WidgetMoreGifts::setGiftFiles(const QMap<QString, QString> &files)
{
    if (files != m_giftFiles)
        m_giftFiles = files;
    // An empty map returns before the grid is touched, so items from an earlier call stay on show.
    if (m_giftFiles.isEmpty()) {
        qCritical() << "Init gift list widget failed.";
        return;
    }
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(kGiftSize, kGiftSize));
    m_list->setSpacing(10);
    m_list->setResizeMode(QListView::Adjust);
    // Icon mode lets the user drag items by default; static movement keeps the pictures in their
    // cells.
    m_list->setMovement(QListView::Static);
    // A later call replaces the gifts; the empty first cell stays.
    while (m_list->count() > 1)
        delete m_list->takeItem(m_list->count() - 1);
    // QMap iterates in ascending key order, so gifts named c, a and b appear as a, b, c after the
    // blank cell.
    for (auto it = m_giftFiles.cbegin(); it != m_giftFiles.cend(); ++it) {
        auto *item = new QListWidgetItem(QIcon(it.value()), QString());
        item->setSizeHint(QSize(kGiftSize, kGiftSize));
        m_list->addItem(item);
        item->setData(Qt::UserRole, QVariant::fromValue(UserDataItem {m_giftFiles.key(it.value()), it.value()}));
    }
}

void WidgetMoreGifts::on_btnClose_clicked()
{
    emit signal_closeWidget();
    close();
}

void WidgetMoreGifts::slot_onListWidgetItemClicked(QListWidgetItem *item)
{
    if (item == nullptr)
        return;
    const QVariant data = item->data(Qt::UserRole);
    // The blank cell is enabled and still emits itemClicked, but its missing user data gives an
    // invalid QVariant that cannot convert, so the click ends here.
    if (!data.canConvert<UserDataItem>())
        return;
    // Copied out of the item, so the values sent stay valid even if a listener refills the grid.
    const UserDataItem gift = data.value<UserDataItem>();
    qInfo().noquote() << QStringLiteral("Gift name") << gift.fileName << gift.filePath;
    emit signal_sendGift(gift.fileName, gift.filePath);
}
