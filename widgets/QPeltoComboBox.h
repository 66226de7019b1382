// A combo box whose drop-down list has a fixed width and opens without the slide animation.
#pragma once

#include <QComboBox>

class QPeltoComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit QPeltoComboBox(QWidget *parent = nullptr);

    void showPopup() override;
};
