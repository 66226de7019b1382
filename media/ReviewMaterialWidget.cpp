#include "media/ReviewMaterialWidget.h"

#include "whiteboard/MaterialDoc.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *pageButton(const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFixedSize(26, 26);
    return b;
}

} // namespace

ReviewMaterialWidget::ReviewMaterialWidget(QWidget *parent)
    : BaseMainWidget(parent)
{
    buildForm();
    placeWhiteBoard(new WidgetWhiteBoard(this, true));
}

ReviewMaterialWidget::ReviewMaterialWidget(QWidget *parent, std::unique_ptr<MaterialDoc> document)
    : BaseMainWidget(parent)
{
    buildForm();
    placeWhiteBoard(new WidgetWhiteBoard(this, true, std::move(document)));
}

ReviewMaterialWidget::~ReviewMaterialWidget() = default;

void ReviewMaterialWidget::buildForm()
{
    setObjectName(QStringLiteral("ReviewMaterialWidget"));
    setWindowTitle(QStringLiteral("电子教材"));
    setWindowFlag(Qt::FramelessWindowHint);
    resize(1024, 768);
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(1, 1, 1, 1);

    auto *title = new QWidget(this);
    title->setObjectName(QStringLiteral("MainTitleBar"));
    title->setAttribute(Qt::WA_StyledBackground);
    title->setMinimumSize(1022, 40);
    title->setFixedHeight(40);
    auto *titleRow = new QHBoxLayout(title);
    titleRow->addStretch();
    auto *icon = new QWidget(title);
    icon->setObjectName(QStringLiteral("TitleIcon"));
    icon->setAttribute(Qt::WA_StyledBackground);
    icon->setFixedSize(110, 30);
    titleRow->addWidget(icon);
    titleRow->addStretch();
    auto *minimise = new QPushButton(title);
    minimise->setObjectName(QStringLiteral("btnMin"));
    minimise->setFixedSize(20, 20);
    titleRow->addWidget(minimise);
    auto *close = new QPushButton(title);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setFixedSize(20, 20);
    titleRow->addWidget(close);
    m_layout->addWidget(title);

    m_placeholder = new QWidget(this);
    m_placeholder->setObjectName(QStringLiteral("widget"));
    m_layout->addWidget(m_placeholder, 1);

    auto *pages = new QWidget(this);
    pages->setObjectName(QStringLiteral("PageWidget"));
    pages->setMinimumSize(1022, 26);
    pages->setFixedHeight(26);
    auto *row = new QHBoxLayout(pages);
    row->setSpacing(6);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    QPushButton *previous = pageButton(QStringLiteral("btn_pre_page"), pages);
    row->addWidget(previous);
    m_labelPageNum = new QLabel(pages);
    m_labelPageNum->setObjectName(QStringLiteral("label_page_num"));
    m_labelPageNum->setFixedSize(62, 26);
    m_labelPageNum->setAlignment(Qt::AlignCenter);
    row->addWidget(m_labelPageNum);
    QPushButton *next = pageButton(QStringLiteral("btn_next_page"), pages);
    row->addWidget(next);
    QPushButton *zoomIn = pageButton(QStringLiteral("btnZoomIn"), pages);
    row->addWidget(zoomIn);
    QPushButton *zoomOut = pageButton(QStringLiteral("btnZoomOut"), pages);
    row->addWidget(zoomOut);
    QPushButton *zoomReset = pageButton(QStringLiteral("btnZoomReset"), pages);
    row->addWidget(zoomReset);
    row->addStretch();
    m_layout->addWidget(pages);

    connect(minimise, &QPushButton::clicked, this, &ReviewMaterialWidget::on_btnMin_clicked);
    connect(close, &QPushButton::clicked, this, &ReviewMaterialWidget::on_btnClose_clicked);
    connect(previous, &QPushButton::clicked, this, &ReviewMaterialWidget::on_btn_pre_page_clicked);
    connect(next, &QPushButton::clicked, this, &ReviewMaterialWidget::on_btn_next_page_clicked);
    connect(zoomIn, &QPushButton::clicked, this, &ReviewMaterialWidget::on_btnZoomIn_clicked);
    connect(zoomOut, &QPushButton::clicked, this, &ReviewMaterialWidget::on_btnZoomOut_clicked);
    connect(zoomReset, &QPushButton::clicked, this, &ReviewMaterialWidget::on_btnZoomReset_clicked);
}

void ReviewMaterialWidget::placeWhiteBoard(WidgetWhiteBoard *board)
{
    m_whiteBoard = board;
    connect(board, &WidgetWhiteBoard::returnPageNum, this, &ReviewMaterialWidget::slot_onShowPageCount);
    m_layout->removeWidget(m_placeholder);
    m_placeholder->hide();
    m_layout->insertWidget(1, board, 1);
}

void ReviewMaterialWidget::openMaterial(const QString &path, int page)
{
    if (!m_whiteBoard || !m_whiteBoard->openMaterialFile(path))
        return;
    if (page > 0 && page < m_whiteBoard->pageCount())
        m_whiteBoard->showPage(page);
}

void ReviewMaterialWidget::on_btnMin_clicked()
{
    showMinimized();
}

void ReviewMaterialWidget::on_btnClose_clicked()
{
    emit SingalClosed();
}

void ReviewMaterialWidget::on_btn_pre_page_clicked()
{
    if (m_whiteBoard)
        m_whiteBoard->on_btnPrePage_clicked();
}

void ReviewMaterialWidget::on_btn_next_page_clicked()
{
    if (m_whiteBoard)
        m_whiteBoard->on_btnNextPage_clicked();
}

void ReviewMaterialWidget::slot_onShowPageCount(int pageNum, int totalNum)
{
    m_labelPageNum->setText(QStringLiteral("%1/%2").arg(pageNum, 2, 10, QLatin1Char('0')).arg(totalNum));
}

void ReviewMaterialWidget::on_btnZoomIn_clicked()
{
    if (m_whiteBoard)
        m_whiteBoard->on_btnZoomIn_clicked();
}

void ReviewMaterialWidget::on_btnZoomOut_clicked()
{
    if (m_whiteBoard)
        m_whiteBoard->on_btnZoomOut_clicked();
}

void ReviewMaterialWidget::on_btnZoomReset_clicked()
{
    if (m_whiteBoard)
        m_whiteBoard->on_btnZoomReset_clicked();
}
