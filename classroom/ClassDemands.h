// The teacher's side of the students' demands and the page tips: the demand buttons, preference popups,
// new-demand notes and thanks pictures beside the students' tiles, the read receipt, and the course and
// own tips of the current page with the own tips saved on the server.
#pragma once

#include "classroom/TeacherNewCourseTips.h"
#include "core/CourseMaterialType.h"
#include "net/ClassInfoEntity.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class BaseEntity;
class ClassSession;
class EntityNetworkReplyHolder;
class QLabel;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class StudentNewDemandsWidget;
class WidgetVideoItemList;
class studentclassperference;
class ClassOverlayTurns;

// Owned by the class window; owns the demand widgets it places over the window and carries out the requests
// for tips and demands the window wires to it. `which` is 1 or 2: the demand set.
class ClassDemands : public QObject
{
    Q_OBJECT
public:
    static constexpr int kThanksMs = 1500;
    static constexpr int kRevealTipsMs = 300;

    struct Widgets
    {
        QWidget *window = nullptr; // parent of the demand widgets, placed beside the tiles in it
        QWidget *whiteboardArea = nullptr; // the teacher's tips splitter lives in it
        QVBoxLayout *materialLayout = nullptr; // takes the splitter
        QPushButton *tipsButton = nullptr;
        WidgetVideoItemList *tiles = nullptr;
        ClassOverlayTurns *turns = nullptr; // a new demand's note waits its turn there; none: shown at once
    };

    ClassDemands(ClassSession &session, const Widgets &widgets);

    // The views of the material, made later by the window; the splitter takes them with the tips panel.
    void setMaterialViews(QWidget *board, QWidget *coursewareView);

    // The student's preferences into the set's popup; a new demand gets its note instead of the button.
    void takeDemandsOf(const ClassUserInfo &student, int index, int which);
    // The thanks picture left of the set's demand button.
    void showThanks(int which);
    void openPreference(int which);
    void preferenceClosed(int which);
    void noteClosed(int which);
    void thanksTimeout(int which);
    void demandPosted(int which, bool ok, const BaseEntity *failure);
    // Teacher: each demand button beside its student's tile.
    void layout();
    // The single shot that takes the thanks picture away.
    QTimer *thanksTimer(int which) { return which == 1 ? &m_thanksOne : &m_thanksTwo; }

    void showTeacherTips();
    // The material turned to a page: its tips, when they are shown.
    void turnPage();
    bool tipsShown() const { return m_tipsShown; }
    void toggleTips();
    // The material in use is not downloaded: its tips go away and the tips button waits.
    void withdrawTips();
    void completeDownload();
    void resetTipsWidget();
    void storeCustomTips(const QString &content, bool sent);
    void saveCustomTips(const QString &content);
    void saveTip(const QString &content);
    void sendTip(const QString &content);
    void deleteTips();
    void tipSent(bool ok, const BaseEntity *failure);
    // The own tips of the material type in use.
    QMap<int, CustomTipsEntry> &customTips();
    // The class's course and own tips of both material types, read from its material record.
    void initTeacherTips(const ClassMaterial &material);
    void makeTeacherTips(const QVector<TeacherTips> &tips, CourseMaterialType type, bool custom);
    QMap<QString, QStringList> courseTips(CourseMaterialType type) const;
    QMap<int, CustomTipsEntry> customTips(CourseMaterialType type) const;

    // Teacher: the splitter the material and its tips share, made with the window.
    void makeTipsSplitter();
    // Teacher: the board and the courseware view in the splitter, with the tips panel below them.
    void createTipsPanel();
    QSplitter *splitter() const { return m_splitter; }
    TeacherNewCourseTips *tipsPanel() const { return m_tipsPanel; }

    QPushButton *demandButton(int which) const { return m_buttons[which - 1]; }
    studentclassperference *preferencePopup(int which) const { return m_preferences[which - 1]; }
    StudentNewDemandsWidget *demandNote(int which) const { return m_notes[which - 1]; }
    int demandStudentIndex(int which) const { return m_studentIndex[which - 1]; }
    QLabel *thanksLabel(int which) const { return m_thanks[which - 1]; }

private:
    void createWidgets();
    QString tipContext() const;

    ClassSession &m_session;
    Widgets m_widgets;
    QPointer<QWidget> m_board;
    QPointer<QWidget> m_coursewareView;
    bool m_tipsShown = true;
    QTimer m_thanksOne;
    QTimer m_thanksTwo;
    QPointer<EntityNetworkReplyHolder> m_tipReply;
    // Children of the window.
    QSplitter *m_splitter = nullptr;
    TeacherNewCourseTips *m_tipsPanel = nullptr;
    QPushButton *m_buttons[2] = {nullptr, nullptr};
    studentclassperference *m_preferences[2] = {nullptr, nullptr};
    StudentNewDemandsWidget *m_notes[2] = {nullptr, nullptr};
    QLabel *m_thanks[2] = {nullptr, nullptr};
    int m_studentIndex[2] = {-1, -1};
    QMap<QString, QStringList> m_pdfCourseTips;
    QMap<QString, QStringList> m_h5CourseTips;
    QMap<int, CustomTipsEntry> m_pdfCustomTips;
    QMap<int, CustomTipsEntry> m_h5CustomTips;
};
