// Last page of the registration and password reset dialogs: the success text and a five-second countdown.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class WidgetRegisterThird;
}

class QTimer;

class WidgetRegisterThird : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetRegisterThird(QWidget *parent = nullptr);
    ~WidgetRegisterThird() override;

    void init(int mode);
    // The countdown's timer and value; tests drive it through slot_updateStatus.
    QTimer *countdownTimer() const { return m_timer; }
    int countdown() const { return m_countdown; }

signals:
    void signal_close();
    void signal_returnLogin();

public slots:
    void slot_updateStatus();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<Ui::WidgetRegisterThird> ui;
    QTimer *m_timer = nullptr;
    int m_countdown = 5;
    int m_mode = 1;
};
