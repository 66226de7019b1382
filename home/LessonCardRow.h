// A fixed-height row that lays lesson cards side by side; the schedule lists stack one per row.
#pragma once

#include <QWidget>

class QHBoxLayout;

class LessonCardRow : public QWidget
{
    Q_OBJECT
protected:
    LessonCardRow(QWidget *parent, const QString &name, int height);

    QHBoxLayout *cardLayout() const { return m_layout; }

private:
    QHBoxLayout *m_layout = nullptr;
};
