/*
 * Shows the pages of a file on an embedded whiteboard and passes the page and zoom clicks on to
 * it. The constructor builds the form and puts the board in place of the form's own widget. After
 * that openMaterial loads a file, and the board's returnPageNum signal fills the page label.
 */
#include "media/ReviewMaterialWidget.h"

#include "whiteboard/MaterialDoc.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include "ui_ReviewMaterialWidget.h"

ReviewMaterialWidget::ReviewMaterialWidget(QWidget *parent)
    : ReviewMaterialWidget(parent, nullptr)
{ }

ReviewMaterialWidget::ReviewMaterialWidget(QWidget *parent, std::unique_ptr<MaterialDoc> document)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::ReviewMaterialWidget>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::FramelessWindowHint);
    ui->MainTitleBar->setAttribute(Qt::WA_StyledBackground);
    ui->TitleIcon->setAttribute(Qt::WA_StyledBackground);
    placeWhiteBoard(new WidgetWhiteBoard(this, true, std::move(document)));
}

ReviewMaterialWidget::~ReviewMaterialWidget() = default;

QLabel *ReviewMaterialWidget::pageLabel() const
{
    return ui->label_page_num;
}

void ReviewMaterialWidget::placeWhiteBoard(WidgetWhiteBoard *board)
{
    m_whiteBoard = board;
    connect(board, &WidgetWhiteBoard::returnPageNum, this, &ReviewMaterialWidget::slot_onShowPageCount);
    // removeWidget only takes the widget out of the layout; it remains a child of its parent, so
    // it has to be hidden as well.
    ui->verticalLayoutRoot->removeWidget(ui->widget);
    ui->widget->hide();
    ui->verticalLayoutRoot->insertWidget(1, board, 1);
}

void ReviewMaterialWidget::openMaterial(const QString &path, int page)
{
    if (!m_whiteBoard || !m_whiteBoard->openMaterialFile(path))
        return;
    // For page 0 or a page out of range the board stays where opening left it. With 5 pages, 4 is
    // the last index accepted.
    if (page > 0 && page < m_whiteBoard->pageCount())
        m_whiteBoard->showPage(page);
}

void ReviewMaterialWidget::on_btnMin_clicked()
{
    showMinimized();
}

void ReviewMaterialWidget::on_btnClose_clicked()
{
    // The window does not close itself here; that is left to whoever receives the signal.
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
    // The page is padded to two digits and the total is not: page 3 of 12 reads 03/12.
    ui->label_page_num->setText(QStringLiteral("%1/%2").arg(pageNum, 2, 10, QLatin1Char('0')).arg(totalNum));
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
