// Which view shows a running class's material, the PDF board (0) or the H5 courseware (1): the wiring of
// page numbers, page turns and downloads to the visible one, the page label, the material message to the
// class and the students' courseware clicks; a helper owned by the class window.
#pragma once

#include "net/ClassInfoEntity.h"

#include <QObject>
#include <QString>

class ClassWidget;

class ClassMaterialChange : public QObject
{
    Q_OBJECT
public:
    explicit ClassMaterialChange(ClassWidget &window);

    // The role windows' entry: the window's material switch.
    static void switchTo(ClassWidget &window, int type, const ClassInfoEntity &classInfo);
    // "03/12": the page with at least two digits, then the page count.
    static QString pageText(int pageNum, int totalNum);

    // At class start: tiles, pen colours, the view of the class's material wired, the board's PDF.
    void initClassMaterial(const ClassInfoEntity &classInfo);
    void loadAnimation(const ClassInfoEntity &classInfo);
    void loadPdf(const ClassInfoEntity &classInfo);
    void showAnimation();
    void showPdf();
    void switchClassMaterial(int type);
    void useAnimation();
    void usePdf();
    void showPageNum(int pageNum, int totalNum);
    void turnPage(int pageNumber);
    void sendMaterialSwitch(int type);
    void handleStudentClickElement(const QString &data);
    void setPageButtonsEnabled(bool enabled);
    void setPageToolEnabled(bool enabled);
    void switchBrushTarget(int materialType);

    int currentPage() const { return m_currentPage; }
    // Teacher: the page the class was on when this teacher left it, until the material is shown
    // there again; 0 when there is none to bring back.
    int pageToRestore() const { return m_pageToRestore; }
    // Teacher, the material ready: goes back to that page and tells the class.
    void restorePage();
    // The material's download finished: the page to restore and the page's tips.
    void completeDownload();
    // The courseware view asks for the other material, as the switch button does.
    void switchAsked();

private:
    void wireCourseware(bool on);
    void wireBoard(bool on);
    void setZoomAndPageButtons(bool enabled);
    // A board without its PDF yet gets the class's material and loads it.
    void loadBoardMaterial();
    // Hands the board its class and shows the lesson PDF on it (H5 lessons keep it hidden).
    void startBoard(const ClassInfoEntity &classInfo);

    ClassWidget &m_window;
    int m_currentPage = 1;
    int m_pageToRestore = 0;
};
