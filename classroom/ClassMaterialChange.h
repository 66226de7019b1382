// Which view shows a running class's material, the PDF board (0) or the H5 courseware (1): the wiring of
// page numbers, page turns and downloads to the visible one, the page label, the material message to the
// class and the students' courseware clicks; owned by the class window.
#pragma once

#include "net/ClassInfoEntity.h"

#include <QObject>
#include <QString>

class AnimationCoursewareView;
class ClassSession;
class QLabel;
class QPushButton;
class QVBoxLayout;
class WidgetColorPallet;
class WidgetPens;
class WidgetWhiteBoard;

// Made by the class window once its board, courseware view, pen popup and palette exist.
class ClassMaterialChange : public QObject
{
    Q_OBJECT
public:
    struct Widgets
    {
        WidgetWhiteBoard *board = nullptr; // the role's whiteboard
        AnimationCoursewareView *coursewareView = nullptr;
        WidgetPens *pens = nullptr;
        WidgetColorPallet *pallet = nullptr;
        QVBoxLayout *materialArea = nullptr; // the board, the courseware view or the tips splitter
        QPushButton *tips = nullptr; // enabled once the material's tips are there
        QPushButton *zoomIn = nullptr;
        QPushButton *zoomOut = nullptr;
        QPushButton *zoomReset = nullptr;
        QPushButton *prevPage = nullptr;
        QPushButton *nextPage = nullptr;
        QPushButton *turnPageLock = nullptr;
        QPushButton *switchMaterial = nullptr;
        QLabel *pageNumber = nullptr;
    };

    ClassMaterialChange(ClassSession &session, const Widgets &widgets);

    // "03/12": the page with at least two digits, then the page count.
    static QString pageText(int pageNum, int totalNum);

    // At class start, once the window built the tiles: pen colours, the view of the class's material wired,
    // the board's PDF.
    void initClassMaterial(const ClassInfoEntity &classInfo);
    void loadAnimation(const ClassInfoEntity &classInfo);
    void showAnimation();
    void showPdf();
    void switchClassMaterial(int type);
    void useAnimation();
    void usePdf();
    void showPageNum(int pageNum, int totalNum);
    // The page of the view just shown (a switch) becomes the class's page.
    void turnPage(int pageNumber);
    // The shown view's own turn: the class turns (the session tells it and keeps the page).
    void turnClassPage(int pageNumber, const QString &materialId);
    void sendMaterialSwitch(int type);
    // A student's courseware click, played on the courseware view.
    void handleStudentClickElement(const QString &data);
    // Teacher: a student's click made on another page than the teacher's sends the student back to the
    // teacher's page, and is not played; true when it did.
    bool sendBackFromOtherPage(const QString &data);
    // Student: the zoom and page buttons follow the teacher's page-turn permission.
    void setPageToolEnabled(bool enabled);
    void switchBrushTarget(int materialType);

    int currentPage() const;
    // How often the class was switched to the H5 courseware since the window opened.
    int switchesToAnimation() const { return m_switchesToAnimation; }
    // Teacher: the page the class was on when this teacher left it, until the material is shown
    // there again; 0 when there is none to bring back.
    int pageToRestore() const { return m_pageToRestore; }
    // Teacher, the material ready: goes back to that page and tells the class.
    void restorePage();
    // The material's download finished: the page to restore and the page's tips.
    void completeDownload();
    // The switch button, and the courseware view asking for the other material: the teacher changes the
    // material and tells the class; a student asks for the board, which the teacher then gives the class.
    void switchClicked();

signals:
    // The material is in place at class start (the teacher's tips panel joins it); teacher: the material
    // downloaded, or not ready after a switch.
    void tipsPanelRequested();
    void materialDownloaded();
    void materialNotReady();
    // A class event for the log service.
    void classEventReportRequested(int event);
    // The courseware changed what the window shows: the container repaints it.
    void windowRefreshRequested();

private:
    void wireCourseware(bool on);
    void wireBoard(bool on);
    void setZoomAndPageButtons(bool enabled);
    // On the courseware the page-turn lock goes; without turning the class's pages the zoom and page buttons wait.
    void showCoursewarePageTools();
    // A board without its PDF yet gets the class's material and loads it.
    void loadBoardMaterial();
    // Hands the board its class and shows the lesson PDF on it (H5 lessons keep it hidden).
    void startBoard(const ClassInfoEntity &classInfo);

    ClassSession &m_session;
    Widgets m_widgets;
    int m_pageToRestore = 0;
    int m_switchesToAnimation = 0;
};
