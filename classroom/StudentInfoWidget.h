// One row of the teacher's award ranking: selection bar, picture, name and praise count.
#pragma once

#include <QWidget>

class QLabel;

class StudentInfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StudentInfoWidget(QWidget *parent = nullptr);

    void setUid(const QString &uid) { m_uid = uid; }
    QString uid() const { return m_uid; }
    // An unreadable picture keeps the default one.
    void setInfo(const QString &picturePath, int praiseCount, const QString &name);
    void setPraiseCount(int count);
    void setChecked(bool checked);

private:
    QLabel *m_red = nullptr;
    QLabel *m_picture = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_likeNum = nullptr;
    QString m_uid;
};
