#include "classroom/StudentNewDemandsWidget.h"

#include "ui_StudentNewDemandsWidget.h"

StudentNewDemandsWidget::StudentNewDemandsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::StudentNewDemandsWidget>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // The rows take the family's own words as plain text (the form says so), never as markup.
    m_dots[0] = ui->labDotMask1;
    m_dots[1] = ui->labDotMask2;
    m_dots[2] = ui->labDotMask3;
    m_messages[0] = ui->labMsg1;
    m_messages[1] = ui->labMsg2;
    m_messages[2] = ui->labMsg3;
    for (int i = 0; i < 3; ++i) {
        m_dots[i]->hide();
        m_messages[i]->adjustSize();
    }
}

StudentNewDemandsWidget::~StudentNewDemandsWidget() = default;

void StudentNewDemandsWidget::setDemands(const QVector<QString> &demands)
{
    m_demands = demands;
    const int shown = qMin(demands.size(), 3);
    for (int i = 0; i < shown; ++i) {
        m_messages[i]->setText(demands.at(i));
        m_dots[i]->show();
    }
}

void StudentNewDemandsWidget::on_btnNoted_clicked()
{
    // The class window removes the note and reports the reading; the note stays until then.
    emit signal_NewDemandWidgetClosed();
}
