// The prompt a student sees when the class is cancelled; a plain message with a button that closes it.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

class studentclasscancelprompt : public QWidget
{
    Q_OBJECT
public:
    // Frees itself when it closes.
    explicit studentclasscancelprompt(QWidget *parent);
    ~studentclasscancelprompt() override;

private:
    QLabel *m_labelMessage = nullptr;
    QPushButton *m_btnOk = nullptr;
};
