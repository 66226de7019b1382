// The student's helpdesk form: the problems to report (a least form until the helpdesk is built).
#pragma once

#include <QVector>
#include <QWidget>

class QCheckBox;

class WidgetHelpdeskStudent : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetHelpdeskStudent(QWidget *parent);
    ~WidgetHelpdeskStudent() override;

    // The class named in the request.
    void setClassId(const QString &classId) { m_classId = classId; }
    QString classId() const { return m_classId; }

signals:
    // After a request was sent, with the chosen issue tags (1..4).
    void signal_sentHelpdeskMsg(QVector<int> _issueTags);

private:
    void send();

    QString m_classId;
    QVector<QCheckBox *> m_issues;
};
