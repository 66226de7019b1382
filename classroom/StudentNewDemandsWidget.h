// The note with a student's new demands beside the student's tile (a placeholder until demands are built).
#pragma once

#include <QVector>
#include <QWidget>

class StudentNewDemandsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StudentNewDemandsWidget(QWidget *parent = nullptr);

    void setDemands(const QVector<QString> &demands) { m_demands = demands; }
    QVector<QString> demands() const { return m_demands; }

signals:
    void signal_NewDemandWidgetClosed();

private:
    QVector<QString> m_demands;
};
