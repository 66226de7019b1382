// What the one-button and the yes / no message cards share: a frameless card on the dimmed overlay with a
// message label and an OK button.
#pragma once

#include "widgets/IMaskWidget.h"

class QLabel;
class QPushButton;

class MessageCard : public IMaskWidget
{
    Q_OBJECT
public:
    // Plain or rich text.
    void setText(const QString &text);
    void setButtonText(const QString &text);
    void setCenterAligned(bool centered);

protected:
    explicit MessageCard(QWidget *parent);
    // Called by the card right after its form is built.
    void bindForm(QLabel *message, QPushButton *okButton);

private:
    QLabel *m_message = nullptr;
    QPushButton *m_okButton = nullptr;
};
