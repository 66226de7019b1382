// The dark strip beside a student's tile with up to three of the student's wishes and a close tab.
#pragma once

#include <QVector>
#include <QWidget>

class QLabel;
class QPushButton;

// Frameless and translucent: drawn inside the class window, which places, fills and hides it. GUI thread only.
class studentclassperference : public QWidget
{
    Q_OBJECT
public:
    explicit studentclassperference(QWidget *parent = nullptr);

    // Items 1 to 3 fill the lines and show their bears; further items are ignored, lines beyond stay as they were.
    void setPreferences(const QVector<QString> &preferences);
    // The list last given, whole.
    QVector<QString> preferences() const { return m_preferences; }

signals:
    void signal_CloseStuOnePerference();

private slots:
    void on_btnStuOneClose_clicked();

private:
    QPushButton *m_btnStuOneClose = nullptr;
    QLabel *m_bears[3] = {};
    QLabel *m_lines[3] = {};
    QVector<QString> m_preferences;
};
