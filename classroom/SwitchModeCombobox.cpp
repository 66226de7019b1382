/*
 * Wraps a two-entry drop-down whose index is the mode number: a change of index runs the slot
 * below, which logs it and emits signal_switchMode.
 */
#include "classroom/SwitchModeCombobox.h"

#include "ui_SwitchModeCombobox.h"

#include <QListView>
#include <QSignalBlocker>
#include <QtDebug>

SwitchModeCombobox::SwitchModeCombobox(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::SwitchModeCombobox>())
{
    // setupUi() also connects the on_comboBoxMode_ slots by object name, so renaming the box in
    // the form would silently cut the signal.
    ui->setupUi(this);
    ui->comboBoxMode->setView(new QListView(this));
    // Filling the list moves the index from -1 to 0: that is no user's choice, so it raises no switch.
    const QSignalBlocker blocker(ui->comboBoxMode);
    // The order of the entries fixes the numbers sent: 0 for class mode, 1 for award mode.
    ui->comboBoxMode->addItem(tr("Class mode"));
    ui->comboBoxMode->addItem(tr("Award mode"));
}

SwitchModeCombobox::~SwitchModeCombobox() = default;

void SwitchModeCombobox::setCurrentIndex(int index)
{
    ui->comboBoxMode->setCurrentIndex(index);
}

int SwitchModeCombobox::currentIndex() const
{
    return ui->comboBoxMode->currentIndex();
}

void SwitchModeCombobox::on_comboBoxMode_currentIndexChanged(int index)
{
    qInfo().noquote() << QStringLiteral("selected %1 item").arg(index);
    qInfo("signalSwitchMode, mode:%d", index);
    emit signal_switchMode(index);
}

void SwitchModeCombobox::on_comboBoxMode_currentIndexChanged(const QString &text)
{
    qInfo().noquote() << QStringLiteral("selected %1 item").arg(text);
}
