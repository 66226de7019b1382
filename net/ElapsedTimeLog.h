// Logs how long a piece of work took, from the moment the object was made.
#pragma once

#include <QElapsedTimer>
#include <QString>

class ElapsedTimeLog
{
public:
    ElapsedTimeLog(const QString &label1, const QString &label2);
    // "<label1> <label2> used <n>ms"
    void print() const;

private:
    QString m_label1;
    QString m_label2;
    QElapsedTimer m_elapsed;
};
