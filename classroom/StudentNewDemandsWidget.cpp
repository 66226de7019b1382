#include "classroom/StudentNewDemandsWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

StudentNewDemandsWidget::StudentNewDemandsWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StudentNewDemandsWidget"));
    resize(707, 161);
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("widget"));
    body->setGeometry(5, 5, 698, 152);

    auto *header = new QWidget(body);
    header->setObjectName(QStringLiteral("widget1"));
    header->setGeometry(2, 4, 691, 28);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    headerRow->addItem(new QSpacerItem(150, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto *mail = new QLabel(header);
    mail->setObjectName(QStringLiteral("mailLabel"));
    mail->setMinimumSize(25, 18);
    headerRow->addWidget(mail);
    headerRow->addItem(new QSpacerItem(8, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto *title = new QLabel(tr("Dear teacher,I wish you could."), header);
    title->setObjectName(QStringLiteral("labTitle"));
    headerRow->addWidget(title);
    headerRow->addItem(new QSpacerItem(76, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_btnNoted = new QPushButton(header);
    m_btnNoted->setObjectName(QStringLiteral("btnNoted"));
    m_btnNoted->setFixedSize(77, 24);
    headerRow->addWidget(m_btnNoted);
    headerRow->addItem(new QSpacerItem(18, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

    auto *rows = new QWidget(body);
    rows->setObjectName(QStringLiteral("widget2"));
    rows->setGeometry(18, 40, 663, 111);
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            column->addItem(new QSpacerItem(20, 12, QSizePolicy::Minimum, QSizePolicy::Fixed));
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        m_dots[i] = new QLabel(rows);
        m_dots[i]->setObjectName(QStringLiteral("labDotMask%1").arg(i + 1));
        m_dots[i]->setFixedSize(11, 11);
        m_dots[i]->hide();
        m_messages[i] = new QLabel(rows);
        m_messages[i]->setObjectName(QStringLiteral("labMsg%1").arg(i + 1));
        m_messages[i]->setFixedWidth(640);
        m_messages[i]->setMinimumHeight(20);
        m_messages[i]->setMaximumHeight(40);
        m_messages[i]->setWordWrap(true);
        // A wish is the family's own words, never markup.
        m_messages[i]->setTextFormat(Qt::PlainText);
        m_messages[i]->adjustSize();
        row->addWidget(m_dots[i]);
        row->addWidget(m_messages[i]);
        column->addLayout(row);
    }
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *tag = new QLabel(this);
    tag->setObjectName(QStringLiteral("label_6"));
    tag->setGeometry(2, 3, 57, 57);

    connect(m_btnNoted, &QPushButton::clicked, this, &StudentNewDemandsWidget::on_btnNoted_clicked);
}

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
