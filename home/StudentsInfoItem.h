// One student card of the selected class: avatar, gender badge, name, id, age and up to three wishes.
#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

namespace Ui {
class StudentsInfoItem;
}
struct TeacherStudentInfo;

class StudentsInfoItem : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWishes = 3;

    explicit StudentsInfoItem(QWidget *parent = nullptr);
    ~StudentsInfoItem() override;

    void setStudentInfo(const TeacherStudentInfo &student);
    // Shows the wishes area with the first three wishes; the rest are dropped.
    void setProposals(const QStringList &proposals);
    void hideProposals();

private:
    std::unique_ptr<Ui::StudentsInfoItem> ui;
};
