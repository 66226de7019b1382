// The teacher's panel under the courseware: the page's course tips and the teacher's own tips for the page.
#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QTextEdit;

// A page's own tips as the class window keeps them: sent once the teacher pressed Save.
struct CustomTipsEntry
{
    bool sent = false;
    QStringList texts;
};

// Shows what it is given and reports what the teacher does; the class window owns the tips. GUI thread only.
class TeacherNewCourseTips : public QWidget
{
    Q_OBJECT
public:
    // Shown while a page has no teaching tips.
    static constexpr const char *kNoCourseTips = "Coming soon, welcome to add your own tips below thank you! ";

    explicit TeacherNewCourseTips(QWidget *parent = nullptr);
    ~TeacherNewCourseTips() override;

    // The course tips, one per line.
    void setTips(const QStringList &tips);
    void setTipsText(const QString &text);
    // The editor shows the record's texts; Save is on for an unsent record, delete for a sent one.
    void setCustomTips(const CustomTipsEntry &entry);
    void clearCustomTips();

    QString tipsText() const;
    // The record last given (empty after clearCustomTips).
    CustomTipsEntry customTips() const { return m_custom; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void signal_sendCustomTips(QString content);
    void signal_saveCustomTips(QString content);
    void signal_deleteCustomTips();

private slots:
    void on_btnSave_clicked();
    void on_btnClear_clicked();
    void on_addTipsEdit_textChanged();

private:
    void buildForm();

    QScrollArea *m_scrollArea = nullptr;
    QLabel *m_labTips = nullptr;
    QTextEdit *m_addTipsEdit = nullptr;
    QPushButton *m_btnSave = nullptr;
    QPushButton *m_btnClear = nullptr;
    CustomTipsEntry m_custom;
};
