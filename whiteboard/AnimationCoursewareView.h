// A lesson's H5 courseware in the class window: gets the lesson's package onto the disk and its player
// into a web view, keeps the shown page in step with the class (301), relays the page's triggers (702)
// and lays a transparent paint board over the page for the drawing tools and messages 300 and 303-306.
#pragma once

#include "whiteboard/BoardMessages.h"
#include "whiteboard/DrawLayer.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class AnimationPackageUnzipper;
class LogSummary;
struct ClassInfoEntity;
class AnimationPaintBoard;
class ClassInbox;
class ClassOutbox;
class AnimationWebPage;
class LoadingWidget;
class MaterialDownload;
class QKeyEvent;
class QThread;
class QVBoxLayout;
class UserList;
struct ClassClickElement;
struct ErasureData;
struct ImMsgInfo;
struct TurnToPageData;
struct UndoDrawData;

class AnimationCoursewareView : public QWidget
{
    Q_OBJECT
public:
    // Makes the web page of a view.
    using WebPageFactory = std::function<AnimationWebPage *(QWidget *view)>;
    // The running copy of the player into the data folder, or null.
    using PlayerCopyWatch = std::function<QThread *()>;

    // Where the web engine, loaded as a plugin, installs its page factory (the plugin reaches nothing
    // else); the program puts a loader there first.
    static void setWebPageFactory(WebPageFactory factory);
    // A page from the installed factory (which may install another one while it runs); null without one.
    static AnimationWebPage *makeWebPage(QWidget *view);

    // What the view is made with; an empty member leaves the view's own behaviour.
    struct Hooks
    {
        // The installed factory's page when empty.
        WebPageFactory webPage;
        // No copy is waited for when empty.
        PlayerCopyWatch playerCopyWatch;
    };
    // The class window passes the hooks its maker gave it. turnsPagesForClass: the view's own page turns
    // go to the class, its page may be operated whenever no tool is chosen and its erasure clears the whole
    // page (the teacher's view); a view that does not follows the teacher's turns and strokes.
    AnimationCoursewareView(Hooks hooks, bool turnsPagesForClass, QWidget *parent);
    ~AnimationCoursewareView() override;

    // material id and the course record's main_url, backup_url, name and file_md5, in that order.
    void setMaterialInfo(const QString &materialId, const QStringList &info);
    void setClassInfo(UserList *userList, const QString &classId);
    // The class's outbox the view and its board send through; without one (or without a roster) they send
    // nothing.
    void setOutbox(const ClassOutbox *outbox);
    // What the class hears, which the view hears through; a view without one hears nothing. The class's drawing
    // messages reach its board itself (in a class, the class's boards hand them on).
    void setInbox(ClassInbox *inbox);
    void loadAnimationMaterial();
    // The class window's start of an H5 lesson: material and class data, the class's page and trigger
    // messages from its inbox, then the loading.
    void startLesson(UserList *roster, const ClassOutbox *outbox, ClassInbox *inbox, const ClassInfoEntity &classInfo);

    void gotoPage(int page, bool sync);
    void nextPage();
    void prevPage();
    void notifyCurrentPage();
    // Asks the class to turn to the 1-based page (pageTurnRequested); a view outside a class asks nothing.
    void sendPageTurn(int pageNumber);
    // The class turned to the 1-based page: the view shows it unless it is there already.
    void followClassPage(int pageNumber);
    void sendMsgToWeb(int type, const QVariantMap &data);
    void pushPageToWeb(int page);
    QString buildPageMessage(int type, const QVariantMap &data) const;
    bool isCompleteDownload() const { return downloadComplete; }

    int getCurrentPage() const { return currentPage; }
    int getPageCount() const { return pageCount; }
    bool isResourcesLoaded() const { return resourcesLoaded; }
    QColor penColor() const;
    AnimationPaintBoard *getPaintBoard() const { return paintBoard; }
    AnimationWebPage *getWebPage() const { return webPage; }
    LoadingWidget *getLoadingWidget() const { return loadingWidget; }

    // Loading, reachable for the class window's checks and for tests.
    MaterialDownload *download() const { return m_download; }
    void unzipAnimationFile(const QString &zipPath);
    void loadLocalCourseware();
    QThread *getUnzipThread() const { return unzipThread; }

signals:
    // current numbered from 1.
    void signal_returnPageNum(int current, int total);
    // The H5 material cannot be shown.
    void signal_switchMaterial();
    void signal_completeDownload();
    // The shown page, as the view becomes the class's view.
    void signal_turnPage(int pageNumber);
    // The teacher's own turn, for the class to make: the class tells everyone and keeps the page.
    void pageTurnRequested(int pageNumber, const QString &materialId);
    // The unzip worker's result has been handled and its thread is gone.
    void signal_unzipFinished(bool success);

public slots:
    // The class's roster is about to go (the class closes): the view and its board drop their pointer to it and
    // act as without a roster from then on.
    void slot_releaseUserList();
    void on_btnPen_clicked(bool bChecked);
    void on_btnText_clicked();
    void on_btnErase_clicked();
    void on_btnUndo_clicked();
    void slot_getPenType(DRAW_TYPE penType);
    void slot_setColor(const QColor &color);
    void mouseIn();
    void mouseOut();
    void resetPaintTool();
    void setPenEnabled(bool enabled);
    void setHandControl(bool on);

    void slot_receiveTurnToPageMsg(const ImMsgInfo &info, const TurnToPageData &pageData);

    void slot_onWebTrigger(const QString &message);
    // A member's page trigger of this class, passed to the page.
    void slot_receiveClickElementMsg(const ImMsgInfo &info, const ClassClickElement &element);
    void slot_onLoadPageFinished(bool success);
    void slot_onLoadWebResourceFinished();
    void slot_onLoadProgress(int progress);

    void slot_keyPressEvent(QKeyEvent *event);
    void slot_onUnzipFinished(bool success);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool turnsPagesForClass() const { return m_turnsPagesForClass; }
    // In a class (its roster is there) and handed the class's outbox.
    bool sendsToClass() const;
    bool isTeacherSender(const ImMsgInfo &info) const;
    // A unit its board took from a member: a student's view follows the teacher's drawing to its 0-based page (not a
    // unit the teacher passes on for its author, which may lie on any page).
    void followDrawing(const ImMsgInfo &info, int page, bool passedOn);
    void onDownloaded(const QString &url, const QString &filePath);
    // The zip of a found or finished download, on the worker thread; a zip whose MD5 differs is deleted.
    void startUnzip(const QString &zipPath, bool downloaded);
    // The material id names the package's folder under the class folder: one plain name, never a path.
    bool hasPlainMaterialId() const;
    // A package that cannot be used: the class falls back as after a failed unzip.
    void failPackage();
    void onPackageMismatch(bool downloaded);
    void stopUnzipThread();
    void loadWhenPlayerCopied();

    const Hooks m_hooks;
    const bool m_turnsPagesForClass;
    const ClassOutbox *m_outbox = nullptr;
    QPointer<ClassInbox> m_inbox;
    AnimationWebPage *webPage = nullptr;
    QVBoxLayout *layout = nullptr;
    AnimationPaintBoard *paintBoard = nullptr;
    LoadingWidget *loadingWidget = nullptr;

    int currentPage = 0;
    int pageCount = 0;
    bool resourcesLoaded = false;
    bool downloadComplete = false;
    UserList *userList = nullptr;
    QString classId;

    QString materialId;
    QString materialName;
    QString fileMd5;
    MaterialDownload *m_download = nullptr;
    QThread *unzipThread = nullptr;
    AnimationPackageUnzipper *unzipWorker = nullptr;
    bool unzipFromDownload = false;
    bool playerLoadPending = false;
    // Lines about received messages the view drops.
    LogSummary *m_messageLog = nullptr;
};
