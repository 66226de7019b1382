// The 30 % black veil that the shade widget stretches over its whole area.
#pragma once

#include <QLabel>

class QPeltoShadeLabel : public QLabel
{
    Q_OBJECT
public:
    explicit QPeltoShadeLabel(QWidget *parent = nullptr);

protected:
    // Only the styled background shows.
    void paintEvent(QPaintEvent *event) override;
};
