/*
 * Forwards text and alignment to the label and button of a derived card; bindForm has to run
 * before the setters, which dereference pointers that are null until then.
 */
#include "widgets/MessageCard.h"

#include <QLabel>
#include <QPushButton>

MessageCard::MessageCard(QWidget *parent)
    : IMaskWidget(parent)
{ }

void MessageCard::bindForm(QLabel *message, QPushButton *okButton)
{
    m_message = message;
    m_okButton = okButton;
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

void MessageCard::setText(const QString &text)
{
    m_message->setText(text);
}

void MessageCard::setButtonText(const QString &text)
{
    m_okButton->setText(text);
}

void MessageCard::setCenterAligned(bool centered)
{
    // AlignCenter centres both ways; AlignLeft has no vertical part, so the text sits at the top.
    m_message->setAlignment(centered ? Qt::AlignCenter : Qt::AlignLeft);
}
