// One class row of the teacher's day list (start time, level, material state, type letter), or the
// dash row of a day without classes.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class ClassListItem;
}
struct TeacherClassDetail;

class ClassListItem : public QWidget
{
    Q_OBJECT
public:
    explicit ClassListItem(QWidget *parent = nullptr);
    ~ClassListItem() override;

    void setClassInfo(const TeacherClassDetail &detail);
    // Only the grey dash stays visible.
    void setEmptyRow();
    // Stores the flag and repaints the row in its unselected look.
    void setMaterialReady(bool ready);
    void setSelected(bool selected);

    QString classId() const { return m_classId; }
    int beginTime() const { return m_beginTime; }

    // "P" for a public class, else the letter of free_try; empty for anything unknown.
    static QString typeLetter(const QString &pubClsId, const QString &freeTry);

private:
    // Not yet over: a status below 3 other than 0 (a negative one counts as active).
    bool isActive() const { return m_status < 3 && m_status != 0; }

    std::unique_ptr<Ui::ClassListItem> ui;
    QString m_classId;
    int m_status = 0;
    int m_beginTime = 0;
    bool m_materialReady = false;
};
