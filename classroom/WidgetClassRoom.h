// The classroom container window: title bar, mode area and the role's class window.
#pragma once

#include <QWidget>

class WidgetClassRoom : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetClassRoom(QWidget *parent = nullptr);

    void startClass(const QString &classId);
    QString classId() const { return m_classId; }

private:
    QString m_classId;
};
