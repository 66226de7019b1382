/*
 * Brings a lesson's package from disk or network into a web page and keeps that page, the paint
 * board above it and the class on the same page number. Loading runs from loadAnimationMaterial
 * through an optional download and an unzip on a worker thread to loadLocalCourseware, which sets
 * pageCount and loads the player. Page changes meet in gotoPage, which works with 0-based indexes,
 * while signals and class messages carry 1-based numbers. Material, roster, outbox and inbox are
 * set before loading, in the order startLesson uses.
 */
#include "whiteboard/AnimationCoursewareView.h"

#include "core/JsonText.h"
#include "core/LogMask.h"
#include "core/LogSummary.h"
#include "core/Paths.h"
#include "net/ApiHost.h"
#include "net/ClassInfoEntity.h"
#include "net/HttpUtil.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "protocol/ClassClickElement.h"
#include "protocol/MessageTypes.h"
#include "protocol/TurnToPageData.h"
#include "protocol/dispatch/ClassInbox.h"
#include "protocol/dispatch/ClassOutbox.h"
#include "session/Supervision.h"
#include "session/UserList.h"
#include "whiteboard/AnimationPackageUnzipper.h"
#include "whiteboard/AnimationPaintBoard.h"
#include "whiteboard/AnimationWebPage.h"
#include "whiteboard/MaterialDownload.h"
#include "widgets/LoadingWidget.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// The loading panel's pane that hides it.
constexpr int kPanelHidden = 4;

AnimationCoursewareView::WebPageFactory &webPageFactory()
{
    // Created on the first call, so a factory can be installed at any moment, even during static
    // initialisation.
    static AnimationCoursewareView::WebPageFactory factory;
    return factory;
}

QString logUrl(const QString &url)
{
    return maskSecrets(url);
}

} // namespace

void AnimationCoursewareView::setWebPageFactory(WebPageFactory factory)
{
    webPageFactory() = std::move(factory);
}

AnimationWebPage *AnimationCoursewareView::makeWebPage(QWidget *view)
{
    // Called through a copy: if the factory installs another one while it runs, the assignment
    // replaces the stored function but not the one being executed.
    const WebPageFactory factory = webPageFactory();
    return factory ? factory(view) : nullptr;
}

AnimationCoursewareView::AnimationCoursewareView(Hooks hooks, bool turnsPagesForClass, QWidget *parent)
    : QWidget(parent)
    , m_hooks(std::move(hooks))
    , m_turnsPagesForClass(turnsPagesForClass)
{
    setObjectName(QStringLiteral("AnimationCoursewareView"));
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // webPage may end up null. Later uses test for that, and the page count is then read straight
    // from the lesson file.
    webPage = m_hooks.webPage ? m_hooks.webPage(this) : makeWebPage(this);
    if (webPage) {
        layout->addWidget(webPage->widget());
        // Hidden until loadLocalCourseware has a lesson to show.
        webPage->widget()->hide();
        connect(webPage, &AnimationWebPage::signal_webPageTrigger, this, &AnimationCoursewareView::slot_onWebTrigger);
        // Only the view that turns the pages steps through them and tells the class its lesson is ready.
        connect(webPage, &AnimationWebPage::signal_loadResourceFinished, this, [this] {
            if (m_turnsPagesForClass)
                slot_onLoadWebResourceFinished();
        });
        connect(webPage, &AnimationWebPage::loadFinished, this, &AnimationCoursewareView::slot_onLoadPageFinished);
        connect(webPage, &AnimationWebPage::loadProgress, this, &AnimationCoursewareView::slot_onLoadProgress);
    } else {
        qInfo("<H5> no web page for the courseware view");
    }

    m_messageLog = new LogSummary(QStringLiteral("<H5> received messages"), QtInfoMsg, this);
    paintBoard = new AnimationPaintBoard(this);
    paintBoard->setClicksThroughWithoutTool(m_turnsPagesForClass);
    // The board and the loading panel overlap the page and so stay out of the layout; resizeEvent
    // has to give them the new rectangle by hand.
    paintBoard->setGeometry(rect());
    connect(paintBoard, &AnimationPaintBoard::receivedUnitPlaced, this, &AnimationCoursewareView::followDrawing);

    loadingWidget = new LoadingWidget(this);
    loadingWidget->setGif(QStringLiteral(":/image/class/classLoading_greyBG.gif"));
    loadingWidget->setGeometry(rect());
    loadingWidget->setState(kPanelHidden);
    m_download = new MaterialDownload(loadingWidget, MaterialDownload::kAnimationTexts, &downloadResourceDir, this);
    connect(m_download, &MaterialDownload::signal_downloaded, this, &AnimationCoursewareView::onDownloaded);
    connect(m_download, &MaterialDownload::signal_gaveUp, this, [this] {
        // A supervision view does not ask for other material when the download gives up;
        // failPackage and slot_onUnzipFinished make the same exception.
        if (!isSupervision())
            emit signal_switchMaterial();
    });
    // A reload starts from the top, so a package that has reached the disk meanwhile is used
    // without another download.
    connect(m_download, &MaterialDownload::signal_reload, this, &AnimationCoursewareView::loadAnimationMaterial);
}

AnimationCoursewareView::~AnimationCoursewareView()
{
    // The worker writes into the courseware folder: it ends before the view goes.
    stopUnzipThread();
}

// ---- set-up ---------------------------------------------------------------------------------

void AnimationCoursewareView::setMaterialInfo(const QString &id, const QStringList &info)
{
    materialId = id;
    // value() gives an empty string for a missing position, so a short list leaves the later
    // fields empty instead of failing.
    m_download->setMaterialUrls(info.value(0), info.value(1));
    materialName = info.value(2);
    fileMd5 = info.value(3);
    m_download->setExpectedMd5(fileMd5);
}

void AnimationCoursewareView::setClassInfo(UserList *roster, const QString &id)
{
    userList = roster;
    classId = id;
    // Hands on the current materialId, so setMaterialInfo must have run first or the board gets
    // the previous lesson's id.
    paintBoard->setClassInfo(roster, id, materialId);
}

void AnimationCoursewareView::setOutbox(const ClassOutbox *outbox)
{
    m_outbox = outbox;
    paintBoard->setOutbox(outbox);
}

void AnimationCoursewareView::slot_releaseUserList()
{
    // The roster is deleted right after: neither the view nor its board may reach it any more.
    userList = nullptr;
    paintBoard->setClassInfo(nullptr, classId, materialId);
    setOutbox(nullptr);
}

void AnimationCoursewareView::setInbox(ClassInbox *inbox)
{
    if (m_inbox == inbox)
        return;
    // Drops every connection from the old inbox to this view, so that messages of a class left
    // behind no longer turn pages here. The page and trigger slots are connected in startLesson,
    // not here.
    if (m_inbox)
        disconnect(m_inbox, nullptr, this, nullptr);
    m_inbox = inbox;
    if (m_inbox)
        m_inbox->listen();
}

void AnimationCoursewareView::startLesson(
    UserList *roster, const ClassOutbox *outbox, ClassInbox *inbox, const ClassInfoEntity &classInfo)
{
    const AnimationCourse &course = classInfo.material.animation_course;
    // The braces follow the positions setMaterialInfo reads: 0 main URL, 1 backup URL, 2 name, 3
    // MD5.
    setMaterialInfo(classInfo.material.mid, {course.main_url, course.backup_url, course.name, course.file_md5});
    setClassInfo(roster, classInfo.class_id);
    setOutbox(outbox);
    setInbox(inbox);
    if (m_inbox) {
        // Starting again with the same inbox keeps the old connections, because setInbox returns
        // early. The unique connection stops each message from being handled twice.
        connect(m_inbox, &ClassInbox::turnToPageReceived, this, &AnimationCoursewareView::slot_receiveTurnToPageMsg,
            Qt::UniqueConnection);
        connect(m_inbox, &ClassInbox::clickElementReceived, this, &AnimationCoursewareView::slot_receiveClickElementMsg,
            Qt::UniqueConnection);
    }
    loadAnimationMaterial();
}

void AnimationCoursewareView::slot_keyPressEvent(QKeyEvent *event)
{
    // Keys may be forwarded while another view is shown; a hidden view must not turn its pages.
    if (!event || !isVisible())
        return;
    if (event->key() == Qt::Key_Left)
        prevPage();
    else if (event->key() == Qt::Key_Right)
        nextPage();
}

bool AnimationCoursewareView::sendsToClass() const
{
    // A view outside a class (before the class opens) says nothing.
    return userList && m_outbox && m_outbox->isOpen();
}

bool AnimationCoursewareView::isTeacherSender(const ImMsgInfo &info) const
{
    // Without a roster nobody counts as the teacher, so no message can turn the page.
    return userList && info.uid == userList->getTeacher().uid;
}

// ---- pages ----------------------------------------------------------------------------------

void AnimationCoursewareView::gotoPage(int page, bool sync)
{
    // With 10 pages the indexes 0 to 9 pass, so stepping beyond either end does nothing. Before a
    // lesson is loaded pageCount is 0 and every page is refused.
    if (page < 0 || page >= pageCount)
        return;
    pushPageToWeb(page);
    // On its page before the class is asked, so that following the class's turn finds it there.
    currentPage = page;
    // The sync flag matters only in a view that turns pages for the class; elsewhere nothing is
    // sent whatever its value. Index 2 is requested as page 3.
    if (turnsPagesForClass() && sync)
        sendPageTurn(page + 1);
    paintBoard->paintMask(page);
    emit signal_returnPageNum(page + 1, pageCount);
}

void AnimationCoursewareView::nextPage()
{
    // resourcesLoaded is set by slot_onLoadWebResourceFinished, which the constructor's connection
    // calls only in a view that turns pages for the class. A following view therefore does not
    // step through pages by key or button.
    if (resourcesLoaded)
        gotoPage(currentPage + 1, true);
}

void AnimationCoursewareView::prevPage()
{
    if (resourcesLoaded)
        gotoPage(currentPage - 1, true);
}

void AnimationCoursewareView::notifyCurrentPage()
{
    // Sends the page, its drawings and its number again without asking the class for a turn.
    // signal_turnPage goes out even when no lesson is loaded; currentPage is then still 0 in a new
    // view, which gives 1.
    if (currentPage >= 0 && currentPage < pageCount) {
        pushPageToWeb(currentPage);
        paintBoard->paintMask(currentPage);
        emit signal_returnPageNum(currentPage + 1, pageCount);
    }
    emit signal_turnPage(currentPage + 1);
}

void AnimationCoursewareView::sendPageTurn(int pageNumber)
{
    if (userList)
        emit pageTurnRequested(pageNumber, materialId);
}

void AnimationCoursewareView::followClassPage(int pageNumber)
{
    // Ends the round trip of the view's own turn: gotoPage(2, true) sets currentPage to 2 and asks
    // for page 3, and when the class answers with 3 the indexes match and nothing happens. A
    // different page is shown with sync off, so it is not requested again.
    if (pageNumber - 1 != currentPage)
        gotoPage(pageNumber - 1, false);
}

void AnimationCoursewareView::sendMsgToWeb(int type, const QVariantMap &data)
{
    if (webPage)
        webPage->sendMessage(buildPageMessage(type, data));
}

void AnimationCoursewareView::pushPageToWeb(int page)
{
    // Both fields describe the page being shown, prePage as its index and toPage as its number:
    // index 4 gives 4 and 5. prePage is not the page that was left.
    const QVariantMap data {{QStringLiteral("classid"), classId}, {QStringLiteral("mtlid"), materialId},
        {QStringLiteral("prePage"), page}, {QStringLiteral("toPage"), page + 1}};
    const QString text = buildPageMessage(MessageType::WBPage, data);
    if (!webPage)
        return;
    // While the page is loading, only a following view caches the message. In the other view it is
    // dropped, and slot_onLoadPageFinished sends the current page once loading ends.
    if (webPage->isPageLoaded())
        webPage->sendMessage(text);
    else if (!turnsPagesForClass())
        webPage->cacheMessage(text);
}

QString AnimationCoursewareView::buildPageMessage(int type, const QVariantMap &data) const
{
    // Without a roster the sender fields come from a default UserInfo, so a message can still be
    // built before the class opens.
    const Utility::UserInfo own = userList ? userList->getCurrentUser() : Utility::UserInfo();
    const QJsonObject message {{QStringLiteral("version"), 2}, {QStringLiteral("sequence"), 0},
        {QStringLiteral("type"), type}, {QStringLiteral("src"), own.type}, {QStringLiteral("userType"), own.type},
        {QStringLiteral("sender"), own.uid},
        {QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QStringLiteral("classId"), classId}, {QStringLiteral("video_local_play_capability"), 1},
        {QStringLiteral("data"), QJsonObject::fromVariantMap(data)}};
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// ---- tools ----------------------------------------------------------------------------------

void AnimationCoursewareView::on_btnPen_clicked(bool bChecked)
{
    qInfo().noquote() << QStringLiteral("Animation course ware pen button clicked value: %1").arg(bChecked ? 1 : 0);
    paintBoard->slot_onBtnPenClicked(bChecked);
}

void AnimationCoursewareView::on_btnText_clicked()
{
    qInfo("Animation course ware text button clicked");
    paintBoard->slot_onBtnTextClicked();
}

void AnimationCoursewareView::on_btnErase_clicked()
{
    qInfo("Animation course ware erase button clicked.");
    // Erasing needs the roster, unlike the pen, text and undo buttons, which are passed to the
    // board without this test.
    if (!userList)
        return;
    paintBoard->erase();
}

void AnimationCoursewareView::on_btnUndo_clicked()
{
    qInfo().noquote() << QStringLiteral("Animation clicked undo page index:") << currentPage + 1;
    // Undo is limited to the shown page; the board receives the 0-based index, while the log line
    // above gives the 1-based number.
    paintBoard->undo(currentPage);
}

void AnimationCoursewareView::slot_getPenType(DRAW_TYPE penType)
{
    paintBoard->slot_getPenType(penType);
}

void AnimationCoursewareView::slot_setColor(const QColor &color)
{
    paintBoard->setColor(color);
}

QColor AnimationCoursewareView::penColor() const
{
    // Read back from the board, which slot_setColor writes to; the view keeps no copy that could
    // differ.
    return paintBoard->penColor();
}

void AnimationCoursewareView::mouseIn()
{
    paintBoard->mouseIn();
}

void AnimationCoursewareView::mouseOut()
{
    paintBoard->mouseOut();
}

void AnimationCoursewareView::resetPaintTool()
{
    paintBoard->resetPaintTool();
}

void AnimationCoursewareView::setPenEnabled(bool enabled)
{
    paintBoard->setPenEnabled(enabled);
}

void AnimationCoursewareView::setHandControl(bool on)
{
    qInfo().noquote()
        << QStringLiteral("Set hand control status: %1").arg(on ? QStringLiteral("true") : QStringLiteral("false"));
    paintBoard->setHandControl(on);
}

void AnimationCoursewareView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The geometry is also set directly, so that page, board and panel take the same rectangle in
    // the same step.
    if (webPage)
        webPage->widget()->setGeometry(rect());
    paintBoard->setGeometry(rect());
    loadingWidget->setGeometry(rect());
}

// ---- sending --------------------------------------------------------------------------------

void AnimationCoursewareView::slot_onWebTrigger(const QString &message)
{
    if (!sendsToClass())
        return;
    ClassClickElement data;
    data.classid = classId;
    data.mtlid = materialId;
    // prePage is a fixed 0 here, unlike in pushPageToWeb; toPage carries the 1-based number of the
    // shown page.
    data.prePage = 0;
    data.toPage = currentPage + 1;
    // The page's text is passed on unparsed. The receiving side requires it to be a JSON object
    // and drops it otherwise.
    data.data = message;
    m_outbox->toClass(data, MessageType::WebPageTrigger);
}

// ---- receiving ------------------------------------------------------------------------------

void AnimationCoursewareView::slot_receiveClickElementMsg(const ImMsgInfo &info, const ClassClickElement &element)
{
    // A trigger must name this view's class and come from a sender whose user type is not 0. The
    // log line for a dropped one is written only when m_messageLog admits it, and values taken
    // from the message pass through logField first.
    if (!userList || element.classid != classId || userList->getUserType(info.uid) == 0) {
        if (m_messageLog->admit(QString::number(MessageType::WebPageTrigger), info.uid)) {
            qWarning().noquote() << QStringLiteral("<H5> page trigger from %1 dropped: class %2, this view's %3")
                                        .arg(BoardMessages::logField(info.uid),
                                            BoardMessages::logField(element.classid), BoardMessages::logField(classId));
        }
        return;
    }
    const QJsonDocument data = parseJsonText(element.data.toUtf8());
    if (!data.isObject()) {
        if (m_messageLog->admit(QString::number(MessageType::WebPageTrigger), info.uid)) {
            qWarning().noquote() << QStringLiteral("<H5> page trigger from %1 dropped: its data is not an object")
                                        .arg(BoardMessages::logField(info.uid));
        }
        return;
    }
    // The object is wrapped in a new envelope by buildPageMessage, so the page sees this view's
    // own user as sender, not the member who triggered it.
    sendMsgToWeb(MessageType::WebPageTrigger, data.object().toVariantMap());
}

void AnimationCoursewareView::followDrawing(const ImMsgInfo &info, int page, bool passedOn)
{
    // Only a following view reacts, and only to strokes the teacher drew. A passed-on unit may
    // belong to another page and would pull the view away from the teacher's.
    if (!turnsPagesForClass() && !passedOn && isTeacherSender(info))
        gotoPage(page, true);
}

void AnimationCoursewareView::slot_receiveTurnToPageMsg(const ImMsgInfo &info, const TurnToPageData &pageData)
{
    if (!userList)
        return;
    // Only the teacher's message turns the page, and a number outside the lesson ends at
    // gotoPage's range check. The board gets the message from any sender, after the view has
    // turned.
    if (isTeacherSender(info))
        gotoPage(BoardMessages::pageIndex(pageData.toPage), true);
    paintBoard->slot_receiveTurnToPageMsg(info, pageData);
}

// ---- page life ------------------------------------------------------------------------------

void AnimationCoursewareView::slot_onLoadPageFinished(bool success)
{
    qInfo().noquote() << QStringLiteral("<H5> page loaded, success:%1").arg(success);
    // Hand control starts on in the view that turns pages and off in a following one.
    setHandControl(turnsPagesForClass());
    // A page the class turned to while the page was loading is kept; a new view holds the first page.
    gotoPage(currentPage, true);
}

void AnimationCoursewareView::slot_onLoadWebResourceFinished()
{
    resourcesLoaded = true;
    if (turnsPagesForClass()) {
        // Set before the signal, so that a receiver calling isCompleteDownload() already gets
        // true.
        downloadComplete = true;
        emit signal_completeDownload();
    }
}

void AnimationCoursewareView::slot_onLoadProgress(int) { }

// ---- loading --------------------------------------------------------------------------------

bool AnimationCoursewareView::hasPlainMaterialId() const
{
    // "lesson7" passes, while an empty id, "..", "a/b" and "a\b" do not. Both separators are
    // refused because Windows accepts either one in a path.
    if (!materialId.isEmpty() && materialId != QLatin1String(".") && materialId != QLatin1String("..")
        && !materialId.contains(QLatin1Char('/')) && !materialId.contains(QLatin1Char('\\')))
        return true;
    qCritical().noquote() << QStringLiteral("<H5> material id is no plain folder name, package not used: %1")
                                 .arg(BoardMessages::logField(materialId));
    return false;
}

void AnimationCoursewareView::failPackage()
{
    // Sends the same signals as a failed unzip although none ran, so receivers need only one way
    // to handle failure.
    emit signal_unzipFinished(false);
    if (!isSupervision())
        emit signal_switchMaterial();
}

void AnimationCoursewareView::loadAnimationMaterial()
{
    // The id comes from the class record: as a path it could name, empty or replace any folder.
    if (!hasPlainMaterialId()) {
        failPackage();
        return;
    }
    QString path;
    // Three cases follow. A zip with a filled lesson folder is loaded at once, a zip without one
    // is unpacked after its MD5 check, and with no zip the download starts.
    if (m_download->findDownloadedMaterial(path)) {
        qInfo().noquote() << QStringLiteral("<MaterialDownload> already downloaded file, fileName:%1").arg(path);
        const QDir unzipped(animationClassDir() + QLatin1Char('/') + materialId);
        // The default listing counts "." and "..": three entries or more hold a real one.
        if (!materialId.isEmpty() && unzipped.exists() && unzipped.count() >= 3)
            loadWhenPlayerCopied();
        else
            startUnzip(path, false);
        return;
    }
    // Every attempt goes over https, whatever the https-first switch says: a package is run in the page.
    m_download->startDownload(toHttpsUrl(m_download->mainUrl()));
}

void AnimationCoursewareView::onDownloaded(const QString &url, const QString &filePath)
{
    qInfo().noquote()
        << QStringLiteral("<MaterialDownload> download url: %1 file: %2 is success!").arg(logUrl(url), filePath);
    loadingWidget->setState(kPanelHidden);
    // The download layer has checked the MD5 already.
    startUnzip(filePath, true);
}

// ---- unzip ----------------------------------------------------------------------------------

void AnimationCoursewareView::unzipAnimationFile(const QString &zipPath)
{
    // Passes false, so the worker is given fileMd5 to check the zip against.
    startUnzip(zipPath, false);
}

void AnimationCoursewareView::startUnzip(const QString &zipPath, bool downloaded)
{
    qInfo().noquote() << QStringLiteral("Unzip animation file: ") + zipPath;
    // Tested again because unzipAnimationFile gets here without passing loadAnimationMaterial, and
    // the id becomes the target folder just below.
    if (!hasPlainMaterialId()) {
        failPackage();
        return;
    }
    // The running unzip carries on and the new request is dropped. unzipThread is non-null from
    // here until stopUnzipThread, so it also serves as the busy flag.
    if (unzipThread) {
        qWarning("<H5> an unzip is running already; this one is not started");
        return;
    }
    unzipFromDownload = downloaded;
    // Neither the thread nor the worker has a parent, and moveToThread requires that of the
    // worker. stopUnzipThread deletes both.
    unzipThread = new QThread;
    unzipWorker = new AnimationPackageUnzipper(zipPath, animationClassDir() + QLatin1Char('/') + materialId,
        // A downloaded zip was checked while it was written.
        downloaded ? QString() : fileMd5);
    unzipWorker->moveToThread(unzipThread);
    connect(unzipThread, &QThread::started, unzipWorker, &AnimationPackageUnzipper::unzip);
    // The worker lives in another thread, so its signals are queued and handled in the view's
    // thread. That matters because the handlers call stopUnzipThread, and a thread waiting for
    // itself would never return.
    connect(unzipWorker, &AnimationPackageUnzipper::signal_unzipFinished, this,
        &AnimationCoursewareView::slot_onUnzipFinished);
    connect(unzipWorker, &AnimationPackageUnzipper::signal_packageMismatch, this, [this] {
        // Stopped first, so that unzipThread is null again when the next download brings a package
        // to unpack.
        stopUnzipThread();
        onPackageMismatch(unzipFromDownload);
    });
    unzipThread->start(QThread::InheritPriority);
}

void AnimationCoursewareView::stopUnzipThread()
{
    if (!unzipThread)
        return;
    // quit() takes effect once the worker's unzip has returned.
    unzipThread->quit();
    // Blocks the caller until an unzip in progress has returned. Only then may the worker be
    // deleted, since its code runs in that thread.
    unzipThread->wait();
    delete unzipWorker;
    unzipWorker = nullptr;
    delete unzipThread;
    unzipThread = nullptr;
}

void AnimationCoursewareView::onPackageMismatch(bool downloaded)
{
    qCritical().noquote() << QStringLiteral("<MaterialDownload> package of mid:%1 does not match its md5, %2")
                                 .arg(BoardMessages::logField(materialId),
                                     downloaded ? QStringLiteral("next attempt") : QStringLiteral("fetching anew"));
    // A mismatch after a download is reported to MaterialDownload as a failed attempt, under the
    // code for a wrong size. A zip found on disk had no attempt behind it, so a download from the
    // main URL begins.
    if (downloaded) {
        m_download->slot_onFailure(NetWorkDownloadReplyHolder::kSizeMismatch);
        return;
    }
    m_download->startDownload(toHttpsUrl(m_download->mainUrl()));
}

void AnimationCoursewareView::slot_onUnzipFinished(bool success)
{
    qInfo("Unzip animation file finished.");
    // Comes before the signal: a receiver that starts another unzip would be turned away while
    // unzipThread is still set.
    stopUnzipThread();
    emit signal_unzipFinished(success);
    if (success) {
        loadWhenPlayerCopied();
        return;
    }
    qCritical().noquote() << QStringLiteral("Unzip animation courseware failed. mid: %1,name: %2, url:%3")
                                 .arg(BoardMessages::logField(materialId), BoardMessages::logField(materialName),
                                     logUrl(m_download->mainUrl()));
    if (!isSupervision())
        emit signal_switchMaterial();
}

void AnimationCoursewareView::loadWhenPlayerCopied()
{
    QThread *copy = m_hooks.playerCopyWatch ? m_hooks.playerCopyWatch() : nullptr;
    if (copy && copy->isRunning()) {
        qInfo("<H5> waiting for the player copy to end");
        // Two calls during one copy make a single connection and thus a single load. The load
        // reads materialId when the copy ends, so it shows the lesson set by then.
        if (!playerLoadPending) {
            playerLoadPending = true;
            connect(copy, &QThread::finished, this, [this] {
                playerLoadPending = false;
                loadLocalCourseware();
            });
        }
        return;
    }
    loadLocalCourseware();
}

void AnimationCoursewareView::loadLocalCourseware()
{
    // An empty id is let through here, although loadAnimationMaterial refuses it.
    if (!materialId.isEmpty() && !hasPlainMaterialId())
        return;
    const QString path
        = QStringLiteral("%1/class/%2/%3").arg(animationDir(), materialId, QStringLiteral("lesson.json"));
    QString text;
    if (webPage) {
        text = webPage->loadLessonJson(path, materialId);
    } else {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
    }
    const QJsonObject top = parseJsonText(text.toUtf8()).object();
    // Missing keys or unreadable text give empty objects and arrays, so the count is 0; three
    // entries in pages.items give 3. The count must be set before the player loads, because
    // slot_onLoadPageFinished calls gotoPage, which refuses every page while it is 0.
    pageCount = top.value(QLatin1String("pages")).toObject().value(QLatin1String("items")).toArray().size();
    paintBoard->board().setPageCount(pageCount);
    qInfo().noquote()
        << QStringLiteral("<H5> lesson of mid:%1 has %2 pages").arg(BoardMessages::logField(materialId)).arg(pageCount);
    if (webPage) {
        webPage->widget()->show();
        // The local file's URL: "file:///" before an absolute path would make a fourth slash.
        webPage->load(QUrl::fromLocalFile(animationIndexHtmlPath()));
    }
    // The loading panel was created after the board and would lie above it; raising the board puts
    // it over both page and panel, where it can take the drawing.
    paintBoard->raise();
    loadingWidget->setState(kPanelHidden);
    // 0 stands for no page shown yet. This announces the total, and gotoPage sends the first real
    // number once the player has loaded.
    emit signal_returnPageNum(0, pageCount);
}
