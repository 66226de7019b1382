// The popup with a student's preferences beside the student's tile (a placeholder until demands are built).
#pragma once

#include <QVector>
#include <QWidget>

class studentclassperference : public QWidget
{
    Q_OBJECT
public:
    explicit studentclassperference(QWidget *parent = nullptr);

    void setPreferences(const QVector<QString> &preferences) { m_preferences = preferences; }
    QVector<QString> preferences() const { return m_preferences; }

signals:
    void signal_CloseStuOnePerference();

private:
    QVector<QString> m_preferences;
};
