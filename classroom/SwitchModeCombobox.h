// The drop-down that asks the classroom container to switch between the class mode and the award mode.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class SwitchModeCombobox;
}

class SwitchModeCombobox : public QWidget
{
    Q_OBJECT
public:
    explicit SwitchModeCombobox(QWidget *parent = nullptr);
    ~SwitchModeCombobox() override;

    // A changed index raises the switch request like a user's choice; an unchanged one raises nothing.
    void setCurrentIndex(int index);
    int currentIndex() const;

signals:
    void signal_switchMode(int mode);

private slots:
    void on_comboBoxMode_currentIndexChanged(int index);
    void on_comboBoxMode_currentIndexChanged(const QString &text);

private:
    std::unique_ptr<Ui::SwitchModeCombobox> ui;
};
