/*
 * Repeats each change of the check state as a signal that carries the stored uid.
 */
#include "widgets/UserCheckBox.h"

#include <QtDebug>

UserCheckBox::UserCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    connect(this, &QCheckBox::stateChanged, this, &UserCheckBox::slot_stateChanged);
}

void UserCheckBox::slot_stateChanged(int arg)
{
    qInfo() << "stateChanged arg:" << arg;
    // Partially checked (1) counts as checked.
    emit signal_stateChanged(m_uid, arg != 0);
}
