/*
 * Builds the strip of wishes in code, with fixed positions instead of a layout, and fills it for
 * one student at a time. The constructor creates three pairs of a text line and a bear icon, with
 * the bears hidden; setPreferences() then decides which pairs carry text. The close button
 * announces the closing and hides the strip, which can be filled and shown again.
 */
#include "classroom/studentclassperference.h"

#include <QLabel>
#include <QPushButton>

studentclassperference::studentclassperference(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studentclassperference"));
    setFixedSize(600, 192);
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    m_btnStuOneClose = new QPushButton(this);
    m_btnStuOneClose->setObjectName(QStringLiteral("btnStuOneClose"));
    m_btnStuOneClose->setGeometry(0, 0, 32, 66);

    auto *heading = new QLabel(tr("Dear teacher,I wish you could:"), this);
    heading->setObjectName(QStringLiteral("label"));
    heading->setGeometry(32, 0, 568, 50);
    heading->setAlignment(Qt::AlignCenter);

    auto *icons = new QWidget(this);
    icons->setObjectName(QStringLiteral("widget"));
    icons->setGeometry(32, 50, 34, 142);
    const char *bearNames[3] = {"label_bearOne", "label_bearTwo", "label_bearThree"};
    const int bearTops[3] = {11, 57, 106};
    const char *lineNames[3] = {"label_perOne", "label_perTwo", "label_perThree"};
    const QRect lineRects[3] = {QRect(66, 50, 534, 48), QRect(66, 98, 534, 45), QRect(66, 143, 534, 53)};
    for (int i = 0; i < 3; ++i) {
        m_bears[i] = new QLabel(icons);
        m_bears[i]->setObjectName(QLatin1String(bearNames[i]));
        // The bears sit in a holder that begins at y = 50, so their tops are relative to it. The
        // first is at 50 + 11 = 61 with its centre at 73, close to the middle of its line, which
        // spans 50 to 98.
        m_bears[i]->setGeometry(0, bearTops[i], 24, 24);
        m_bears[i]->hide();
        m_lines[i] = new QLabel(this);
        m_lines[i]->setObjectName(QLatin1String(lineNames[i]));
        m_lines[i]->setGeometry(lineRects[i]);
        m_lines[i]->setWordWrap(true);
        // A wish is the family's own words, never markup.
        m_lines[i]->setTextFormat(Qt::PlainText);
    }
    m_lines[2]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Connected by hand. The slot's name also fits Qt's automatic pattern, so a call of
    // connectSlotsByName() would make it run twice per click.
    connect(m_btnStuOneClose, &QPushButton::clicked, this, &studentclassperference::on_btnStuOneClose_clicked);
}

void studentclassperference::setPreferences(const QVector<QString> &preferences)
{
    // The whole list is kept, even though three wishes at most are shown. With two wishes, the
    // third line is emptied and its bear hidden.
    m_preferences = preferences;
    // The popup is filled again for each student: lines past this student's wishes are emptied.
    const int shown = qMin(preferences.size(), 3);
    for (int i = 0; i < 3; ++i) {
        m_lines[i]->setText(i < shown ? preferences.at(i) : QString());
        m_bears[i]->setVisible(i < shown);
    }
}

void studentclassperference::on_btnStuOneClose_clicked()
{
    // Emitted before hiding, so a directly connected receiver still finds the strip visible.
    emit signal_CloseStuOnePerference();
    hide();
}
