// A label that reports a press of any button as a click.
#pragma once

#include <QLabel>

class QLabelEx : public QLabel
{
    Q_OBJECT
    // Stored for the forms that set it; painting ignores it.
    Q_PROPERTY(int rotation READ rotation WRITE setRotation)
public:
    explicit QLabelEx(QWidget *parent = nullptr);

    int rotation() const { return m_rotation; }
    void setRotation(int rotation) { m_rotation = rotation; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_rotation = 0;
};
