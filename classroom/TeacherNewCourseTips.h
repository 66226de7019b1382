// The teacher's panel of course and own tips beside the material. Stand-in until the tips panel lands:
// a hidden panel that keeps what it is given and has the panel's interface.
#pragma once

#include <QStringList>
#include <QWidget>

// A page's own tips as the class window keeps them: sent once the teacher pressed Save.
struct CustomTipsEntry
{
    bool sent = false;
    QStringList texts;
};

class TeacherNewCourseTips : public QWidget
{
    Q_OBJECT
public:
    explicit TeacherNewCourseTips(QWidget *parent = nullptr);
    ~TeacherNewCourseTips() override;

    void setTips(const QStringList &tips) { m_tipsText = tips.join(QLatin1Char('\n')); }
    void setTipsText(const QString &text) { m_tipsText = text; }
    void setCustomTips(const CustomTipsEntry &entry) { m_custom = entry; }
    void clearCustomTips() { m_custom = CustomTipsEntry(); }

    QString tipsText() const { return m_tipsText; }
    CustomTipsEntry customTips() const { return m_custom; }

signals:
    void signal_sendCustomTips(QString content);
    void signal_saveCustomTips(QString content);
    void signal_deleteCustomTips();

private:
    QString m_tipsText;
    CustomTipsEntry m_custom;
};
