// A plain window that tells its opener when it closes; the subclass emits signal_close from its own
// close handling.
#pragma once

#include <QWidget>

class CloseSignalWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CloseSignalWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

signals:
    void signal_close();
};
