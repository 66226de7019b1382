/*
 * Shows a lesson's preview material in tabs: overview, teaching pages, audio, video and class
 * material. setCourseInfo fills the tabs from the parsed materials and removes those with nothing
 * to show, so later code knows a tab by its object name and not by its index. Audio goes through
 * one shared player, with the current item, the waiting item and the playing flag deciding what a
 * click or a finished download does; videos and the enlarged pages open in windows of their own.
 * Meanwhile a timer reports the current tab and page until the window is destroyed.
 */
#include "home/StudentPreview.h"

#include "ui_StudentPreview.h"

#include "core/ConfigFile.h"
#include "core/EventRecord.h"
#include "core/LogMask.h"
#include "core/LogReports.h"
#include "core/Paths.h"
#include "home/CourseContentItem.h"
#include "home/CustomTabStyle.h"
#include "home/PreviewAudioItem.h"
#include "home/PreviewClipPlayer.h"
#include "home/PreviewVideoItem.h"
#include "home/StudyGuidWidget.h"
#include "media/PeltoVideoPlayer.h"
#include "media/ReviewMaterialWidget.h"
#include "net/ApiHost.h"
#include "net/Downloads.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpUtil.h"
#include "net/LogTrack.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/StudentApis.h"
#include "session/GlobalCurrentUser.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTabBar>
#include <QTimer>

const QString StudentPreview::kVoiceFolder = QStringLiteral("oldpreview");

namespace {

// Counted in list rows before the tips. Three words make two rows and one sentence a third, so
// three padding rows follow.
constexpr int kOverviewRows = 6;
const QSize kPaddingRow(663, 40);

// A function static read when a window is constructed, so a changed interval applies to windows
// made afterwards, not to a timer already running.
int &heartbeatIntervalMs()
{
    static int interval = StudentPreview::kHeartbeatIntervalMs;
    return interval;
}

// Works from the object name because removed tabs shift the indexes of the rest. An unknown name
// gives -1, which on_tabWidget_currentChanged ignores.
int kindOfTab(const QString &objectName)
{
    static const QMap<QString, int> kinds {{QStringLiteral("CourseOverviewTab"), StudentPreview::CourseOverviewKind},
        {QStringLiteral("TeachingMaterialTab"), StudentPreview::TeachingMaterialKind},
        {QStringLiteral("VideoContentTab"), StudentPreview::VideoContentKind},
        {QStringLiteral("AudioContentTab"), StudentPreview::AudioContentKind},
        {QStringLiteral("ClassMaterialTab"), StudentPreview::ClassMaterialKind}};
    return kinds.value(objectName, -1);
}

// Pads the page but not the total: page 3 of 12 reads "03/12", page 3 of 5 reads "03/5".
QString pageText(int pageNum, int totalNum)
{
    return QStringLiteral("%1/%2").arg(pageNum, 2, 10, QLatin1Char('0')).arg(totalNum);
}

// Decides between download and direct play in playVoice; whatever has no http or https prefix is
// taken as a local file path.
bool isRemote(const QString &voice)
{
    return voice.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || voice.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Where playVoice looks for a clip fetched earlier. It is built on kVoiceFolder, the folder name
// fetchVoice also hands to the download, and the two must stay the same or clips would be fetched
// again.
QString voiceDir()
{
    return QDir::cleanPath(downloadResourceDir() + QLatin1Char('/') + StudentPreview::kVoiceFolder);
}

} // namespace

StudentPreview::StudentPreview(QWidget *parent)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::StudentPreview>())
    , m_background(QStringLiteral(":/image/oldpreview/mainbg.png"))
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    setResizable(false);
    // The heading lies over the title bar: clicks pass through it to the buttons.
    ui->layoutWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
    initTabs();

    // The page count signals are connected before setCourseInfo loads a document, so the first
    // count is not missed.
    m_teachingBoard = makeBoard(ui->verticalLayout);
    connect(m_teachingBoard, &WidgetWhiteBoard::returnPageNum, this, &StudentPreview::slot_onShowPageCount);
    m_classMaterialBoard = makeBoard(ui->verticalLayout_4);
    connect(
        m_classMaterialBoard, &WidgetWhiteBoard::returnPageNum, this, &StudentPreview::slot_onShowPageCountMaterial);

    m_heartbeatTimer = new QTimer(this);
    connect(m_heartbeatTimer, &QTimer::timeout, this, &StudentPreview::slot_onLoggingTimeout);
    m_heartbeatTimer->start(heartbeatIntervalMs());
}

StudentPreview::~StudentPreview()
{
    m_heartbeatTimer->stop();
    delete m_heartbeatTimer;
    m_heartbeatTimer = nullptr;
    // The review window and the video players are created without a parent, so Qt's child cleanup
    // does not reach them and they are deleted here. data() is null for a window that has already
    // gone, and deleting null does nothing.
    delete m_reviewWindow.data();
    delete m_pdfViewWindow.data();
    for (WidgetWhiteBoard *board : {m_teachingBoard, m_classMaterialBoard}) {
        board->resetBoard();
        delete board;
    }
    m_teachingBoard = nullptr;
    m_classMaterialBoard = nullptr;
    for (const QPointer<PeltoVideoPlayer> &player : qAsConst(m_videoPlayers))
        delete player.data();
    m_videoPlayers.clear();
}

void StudentPreview::setHeartbeatIntervalForTesting(int ms)
{
    // Zero or a negative value restores the default interval.
    heartbeatIntervalMs() = ms > 0 ? ms : kHeartbeatIntervalMs;
}

void StudentPreview::initTabs()
{
    QTabBar *bar = ui->tabWidget->tabBar();
    auto *style = new CustomTabStyle;
    // setStyle does not take ownership of the style, so the tab bar is made its parent and deletes
    // it.
    style->setParent(bar);
    bar->setStyle(style);
    bar->setCurrentIndex(0);
    ui->courseListWidget->setSpacing(3);
    for (QListWidget *list : {ui->audioListWidget, ui->videoListWidget}) {
        list->setViewMode(QListView::IconMode);
        list->setResizeMode(QListView::Adjust);
        list->setSpacing(30);
    }
    // Both enlarge buttons stay hidden until their board reports a page count, since before that
    // there is no page to enlarge.
    ui->btnEnlarge->hide();
    ui->btnEnlarge_4->hide();
}

WidgetWhiteBoard *StudentPreview::makeBoard(QVBoxLayout *layout)
{
    auto *board = new WidgetWhiteBoard(this, true);
    board->setPreviewFlag(true);
    layout->addWidget(board);
    board->show();
    return board;
}

// Meant to run once per window: removed tabs are not put back, and the lists are appended to
// without being cleared. m_materials has to be set first, because showVideoList and
// showCourseOverview read it. removeTab takes the page out of the tab widget without deleting it,
// so the form's pointers to its contents stay valid.
void StudentPreview::setCourseInfo(const QString &classId, const OldPreviewMaterials &materials, int source)
{
    m_classId = classId;
    m_mid = materials.mid;
    m_source = source;
    m_materials = materials;

    // From the highest index down, so each index still names the form's tab.
    if (materials.mainurl.isEmpty()) {
        ui->tabWidget->removeTab(4);
    } else {
        m_classMaterialBoard->setMaterialInfo(m_mid, materials.mainurl, materials.backurl);
        m_classMaterialBoard->loadPdfMaterial();
    }
    if (materials.videos.isEmpty())
        ui->tabWidget->removeTab(3);
    else
        showVideoList();
    if (materials.voices.isEmpty()) {
        ui->tabWidget->removeTab(2);
    } else {
        for (const QString &voice : materials.voices) {
            auto *item = new PreviewAudioItem;
            item->setVoice(voice);
            // count() is read before the row is added, so the first clip gets number 1.
            item->setName(tr("音频 %1").arg(ui->audioListWidget->count() + 1));
            appendRow(ui->audioListWidget, item);
        }
    }
    if (materials.prev_mdl.isEmpty()) {
        ui->tabWidget->removeTab(1);
    } else {
        qInfo("preview: setCourseInfo material is correct.");
        m_teachingBoard->setMaterialInfo(m_mid, materials.prev_mdl, materials.prev_bdl);
        m_teachingBoard->loadPdfMaterial();
    }
    if (materials.vocabulary.isEmpty() && materials.sentence.isEmpty() && materials.tips.isEmpty())
        ui->tabWidget->removeTab(0);
    else
        showCourseOverview();
}

QStringList StudentPreview::tabNames() const
{
    QStringList names;
    for (int i = 0; i < ui->tabWidget->count(); ++i)
        names << ui->tabWidget->widget(i)->objectName();
    return names;
}

QTabWidget *StudentPreview::tabWidget() const
{
    return ui->tabWidget;
}

QListWidget *StudentPreview::courseList() const
{
    return ui->courseListWidget;
}

QListWidget *StudentPreview::audioList() const
{
    return ui->audioListWidget;
}

QListWidget *StudentPreview::videoList() const
{
    return ui->videoListWidget;
}

// The row takes the widget's size once, at this moment, so the widget must be filled and sized
// before it is passed in. The list owns the widget from then on.
void StudentPreview::appendRow(QListWidget *list, QWidget *widget)
{
    auto *row = new QListWidgetItem(list);
    row->setSizeHint(widget->size());
    list->setItemWidget(row, widget);
}

void StudentPreview::showVideoList()
{
    for (const OldPreviewVideo &video : qAsConst(m_materials.videos)) {
        auto *item = new PreviewVideoItem;
        item->setVideoInfo(video);
        appendRow(ui->videoListWidget, item);
    }
}

void StudentPreview::showCourseOverview()
{
    QListWidget *list = ui->courseListWidget;
    const QVector<QString> &words = m_materials.vocabulary;
    // Two words share a row: five words give the pairs 0 and 1, 2 and 3, then 4 with an empty
    // partner. The last argument is true for the first row alone.
    for (int i = 0; i < words.size(); i += 2) {
        auto *row = new CourseContentItem(list);
        row->setWordPair(words.at(i), i + 1 < words.size() ? words.at(i + 1) : QString(), i == 0);
        appendRow(list, row);
    }
    for (int i = 0; i < m_materials.sentence.size(); ++i) {
        auto *row = new CourseContentItem(list);
        row->setSentence(m_materials.sentence.at(i), i == 0);
        appendRow(list, row);
    }
    // Short overviews keep the tips low on the card.
    while (list->count() < kOverviewRows)
        (new QListWidgetItem(list))->setSizeHint(kPaddingRow);
    showLearningTips();
}

// Adds two rows, the badge picture and then one label with all tips, one to a line. Without tips
// neither row appears.
void StudentPreview::showLearningTips()
{
    if (m_materials.tips.isEmpty())
        return;
    QListWidget *list = ui->courseListWidget;
    auto *badge = new QLabel(list);
    badge->setObjectName(QStringLiteral("labLearningSecrets"));
    const QPixmap picture(QStringLiteral(":/image/oldpreview/learningsecrets.png"));
    badge->setPixmap(picture);
    badge->resize(picture.size());
    auto *badgeRow = new QListWidgetItem(list);
    badgeRow->setSizeHint(QSize(badge->width() - 5, badge->height()));
    list->setItemWidget(badgeRow, badge);

    auto *tips = new QLabel(list);
    tips->setObjectName(QStringLiteral("labLearningTips"));
    tips->setWordWrap(true);
    // The width is fixed before adjustSize, so the height is worked out for the wrapped text;
    // appendRow then takes that size for the row.
    tips->setFixedWidth(list->width() - 15);
    QString text;
    for (const QString &tip : qAsConst(m_materials.tips))
        text += tip + QLatin1Char('\n');
    tips->setText(text);
    tips->adjustSize();
    appendRow(list, tips);
}

// ---- audio ----

void StudentPreview::on_audioListWidget_itemClicked(QListWidgetItem *item)
{
    auto *audio = qobject_cast<PreviewAudioItem *>(ui->audioListWidget->itemWidget(item));
    if (!audio) {
        qCritical("Audio listwidget item is null.");
        return;
    }
    // Clicking clip B while clip A plays stops A and goes on to play B; clicking A again stops it
    // and returns. A clip still being fetched counts as playing here.
    if (m_audioPlaying) {
        stopAudio();
        // A click on the playing item only stops it.
        if (audio == m_currentAudioItem) {
            m_currentAudioItem = nullptr;
            return;
        }
    }
    playVoice(audio);
}

// Clearing the waiting item keeps a download still under way from starting to play when it
// arrives. The current item is left set, because the click handler compares it with the clicked
// one afterwards; callers clear it themselves.
void StudentPreview::stopAudio()
{
    if (m_audioPlayer)
        m_audioPlayer->stop();
    if (m_currentAudioItem)
        m_currentAudioItem->setPlaying(false);
    m_audioPlaying = false;
    m_waitingAudioItem = nullptr;
}

void StudentPreview::playVoice(PreviewAudioItem *item)
{
    const QString voice = item->voice();
    // The player is made on the first clip and reused, so at most one clip sounds at a time.
    if (!m_audioPlayer) {
        m_audioPlayer = PreviewClipPlayer::create(this);
        m_audioPlayer->setVolume(100);
        connect(m_audioPlayer, &PreviewClipPlayer::stateChanged, this, &StudentPreview::slot_onStateChanged);
    }
    if (isRemote(voice)) {
        // The stored copy is looked up under the https form of the address, the same form
        // fetchVoice downloads.
        const QString url = toHttpsUrl(voice);
        if (isFileAlreadyDownloaded(url, voiceDir())) {
            playFile(localFilePathForUrl(url, voiceDir()));
        } else {
            // Shown as playing while it is fetched, so a second click still stops it.
            m_waitingAudioItem = item;
            fetchVoice(voice);
        }
    } else {
        playFile(voice);
    }
    item->setPlaying(true);
    m_audioPlaying = true;
    m_currentAudioItem = item;
}

void StudentPreview::playFile(const QString &filePath)
{
    m_audioPlayer->setMedia(filePath);
    m_audioPlayer->play();
}

// Downloads are kept by the voice as the materials give it, not by its https form, and the two
// callbacks use the same key. A voice already on its way is not asked for twice: the running
// download serves the item that waits when it ends.
void StudentPreview::fetchVoice(const QString &voice)
{
    if (m_voiceDownloads.value(voice))
        return;
    // Over https only: a clip comes with no checksum to check a plain-http copy against.
    NetWorkDownloadReplyHolder *download = downloadResource(this, toHttpsUrl(voice), kVoiceFolder);
    download->setHttpRetryAllowed(false);
    m_voiceDownloads.insert(voice, download);
    connect(download, &NetWorkDownloadReplyHolder::signal_onSuccess, this,
        [this, voice](const QString &, const QString &filePath) { onVoiceFetched(voice, filePath); });
    connect(download, &NetWorkDownloadReplyHolder::signal_onFailure, this,
        [this, voice](int errorCode) { onVoiceFailed(voice, errorCode); });
}

void StudentPreview::onVoiceFetched(const QString &voice, const QString &filePath)
{
    // Taken out before the check below, so the entry goes even when the clip is not played. The
    // holder is the sender of the signal being handled, hence deleteLater and not delete.
    if (NetWorkDownloadReplyHolder *download = m_voiceDownloads.take(voice))
        download->deleteLater();
    // The clip plays only when its item still waits for it: a click in between stopped it or chose another.
    if (!m_waitingAudioItem || m_waitingAudioItem->voice() != voice || m_currentAudioItem != m_waitingAudioItem)
        return;
    PreviewAudioItem *item = m_waitingAudioItem;
    m_waitingAudioItem = nullptr;
    playFile(filePath);
    item->setPlaying(true);
}

void StudentPreview::onVoiceFailed(const QString &voice, int errorCode)
{
    if (NetWorkDownloadReplyHolder *download = m_voiceDownloads.take(voice))
        download->deleteLater();
    qWarning().noquote() << QStringLiteral("preview: voice download failed, url: %1, errorCode: %2")
                                .arg(maskSecrets(voice))
                                .arg(errorCode);
    // The playing state is cleared only if the failed clip is the one waited for. When another
    // clip was chosen meanwhile, the flag and the current item belong to that one and must stay.
    // After the reset, a click on the same item tries the download again.
    if (m_waitingAudioItem && m_waitingAudioItem->voice() == voice && m_currentAudioItem == m_waitingAudioItem) {
        m_waitingAudioItem->setPlaying(false);
        m_waitingAudioItem = nullptr;
        m_audioPlaying = false;
        m_currentAudioItem = nullptr;
    }
}

void StudentPreview::slot_onStateChanged(platform::ISoundPlayer::State state)
{
    // The flag and the item stay: after a clip ends by itself the next click on it only clears them.
    if (state == platform::ISoundPlayer::StoppedState && m_currentAudioItem)
        m_currentAudioItem->setPlaying(false);
}

// ---- video ----

void StudentPreview::on_videoListWidget_itemClicked(QListWidgetItem *item)
{
    auto *video = qobject_cast<PreviewVideoItem *>(ui->videoListWidget->itemWidget(item));
    if (!video) {
        qCritical("Video listwidget item is null.");
        return;
    }
    const QString url = video->videoUrl();
    // The mark moves from the former item to the clicked one, so one video at a time is shown as
    // current.
    if (m_currentVideoItem && m_currentVideoItem != video)
        m_currentVideoItem->setCurrent(false);
    video->setCurrent(true);
    openVideoPlayer(url);
    m_currentVideoItem = video;
}

void StudentPreview::openVideoPlayer(const QString &url)
{
    // One player per address: a click on a video that is already open brings its window forward
    // and does not start a second one.
    if (PeltoVideoPlayer *open = m_videoPlayers.value(url)) {
        if (open->isMinimized()) {
            // The player's own enlarge button maximises it: it comes back as it was left.
            if (open->isMaximizedFlag())
                open->showMaximized();
            else
                open->showNormal();
        } else if (open->isMaximized()) {
            open->showMaximized();
        }
        open->raise();
        return;
    }
    auto *player = new PeltoVideoPlayer;
    // The player deletes itself on close, and slot_onPreviewClosed drops its entry by the address
    // the signal carries, which has to equal the key inserted below.
    connect(player, &PeltoVideoPlayer::signal_Closed, this, &StudentPreview::slot_onPreviewClosed);
    player->setAttribute(Qt::WA_DeleteOnClose);
    player->openUrl(url);
    m_videoPlayers.insert(url, player);
    player->show();
}

void StudentPreview::slot_onPreviewClosed(QString url)
{
    m_videoPlayers.remove(url);
}

// ---- pages and the enlarged viewer ----

void StudentPreview::slot_onShowPageCount(int pageNum, int totalNum)
{
    ui->label_page_num->setText(pageText(pageNum, totalNum));
    // isHidden tells whether the button itself was hidden, even while its tab is not the one in
    // front; isVisible would be false in both cases.
    if (ui->btnEnlarge->isHidden())
        ui->btnEnlarge->show();
}

void StudentPreview::slot_onShowPageCountMaterial(int pageNum, int totalNum)
{
    ui->label_page_num_4->setText(pageText(pageNum, totalNum));
    if (ui->btnEnlarge_4->isHidden())
        ui->btnEnlarge_4->show();
}

void StudentPreview::on_btn_pre_page_clicked()
{
    if (m_teachingBoard)
        m_teachingBoard->on_btnPrePage_clicked();
}

void StudentPreview::on_btn_next_page_clicked()
{
    if (m_teachingBoard)
        m_teachingBoard->on_btnNextPage_clicked();
}

void StudentPreview::on_btn_pre_page_4_clicked()
{
    if (m_classMaterialBoard)
        m_classMaterialBoard->on_btnPrePage_clicked();
}

void StudentPreview::on_btn_next_page_4_clicked()
{
    if (m_classMaterialBoard)
        m_classMaterialBoard->on_btnNextPage_clicked();
}

void StudentPreview::on_btnEnlarge_clicked()
{
    showReviewMaterial(m_teachingBoard);
}

void StudentPreview::on_btnEnlarge_4_clicked()
{
    showReviewMaterial(m_classMaterialBoard);
}

void StudentPreview::showReviewMaterial(WidgetWhiteBoard *board)
{
    // The enlarged view opens at the page the preview shows.
    if (m_reviewWindow) {
        // An enlarged view that is still open is reused and given the new document and page, so
        // both boards share one window.
        m_reviewWindow->openMaterial(board->materialFilePath(), board->currentPageIndex());
        m_reviewWindow->showMaximized();
        m_reviewWindow->raise();
    } else {
        m_reviewWindow = new ReviewMaterialWidget;
        connect(m_reviewWindow, &ReviewMaterialWidget::SingalClosed, this, &StudentPreview::slot_onReviewWindowClosed);
        m_reviewWindow->openMaterial(board->materialFilePath(), board->currentPageIndex());
        m_reviewWindow->showMaximized();
    }
    writeEvent(444, QStringLiteral("enlarge_teaching_material_click"), false);
}

void StudentPreview::slot_onReviewWindowClosed()
{
    if (!m_reviewWindow)
        return;
    ReviewMaterialWidget *review = m_reviewWindow;
    // The pointer is cleared before close(), so if closing leads back into this slot, the check at
    // the top ends the second call.
    m_reviewWindow = nullptr;
    review->close();
    review->deleteLater();
}

void StudentPreview::slot_onPdfViewFormClosed()
{
    if (!m_pdfViewWindow)
        return;
    QWidget *view = m_pdfViewWindow;
    m_pdfViewWindow = nullptr;
    view->close();
    view->deleteLater();
}

// ---- window ----

void StudentPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The picture is stretched to the whole window, which setResizable(false) keeps at its size.
    painter.drawPixmap(rect(), m_background);
}

void StudentPreview::on_btnMin_clicked()
{
    showMinimized();
}

void StudentPreview::on_btnClose_clicked()
{
    if (m_source == 0) {
        // The home page card closes the window it holds.
        emit signalPreviewClosed(m_classId);
        return;
    }
    // Event 423 is written only for sources other than 0. For source 0 the window neither writes
    // it nor closes itself here, but leaves the closing to the receiver of the signal.
    writeEvent(423, QStringLiteral("video_preview_class_leave"), true);
    emit signalPreviewClosed(m_classId);
    close();
}

void StudentPreview::on_tabWidget_currentChanged(int index)
{
    // widget() is null for index -1, which Qt reports when no tab is left; the last kind is then
    // kept for the heartbeat.
    if (QWidget *tab = ui->tabWidget->widget(index)) {
        const int kind = kindOfTab(tab->objectName());
        if (kind >= 0)
            m_tabKind = kind;
    }
    // Leaving the tab ends the clip, and through stopAudio also the wait for one still being
    // fetched.
    if (m_audioPlaying) {
        stopAudio();
        m_currentAudioItem = nullptr;
    }
}

// The source is added only on request; the enlarge event goes out without it.
void StudentPreview::writeEvent(int id, const QString &name, bool withSource) const
{
    EventRecord record(id, name);
    record.id(QStringLiteral("room"), m_classId).id(QStringLiteral("mid"), m_mid);
    if (withSource)
        record.number(QStringLiteral("source"), m_source);
    record.write();
}

// ---- heartbeat ----

QString StudentPreview::previewInfoJson(const QString &url, int page) const
{
    const QJsonObject material {{QStringLiteral("url"), url}, {QStringLiteral("page"), page}};
    const QJsonObject info {{QStringLiteral("cid"), m_classId}, {QStringLiteral("ua"), clientDescription()},
        {QStringLiteral("prv_mtr"), material}};
    return QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact));
}

// Sends the kind of the current tab, with the address and page of the teaching material while that
// tab is in front. The other tabs send an empty address and page 0. Pages are reported from 1, so
// board index 0 is sent as page 1.
void StudentPreview::slot_onLoggingTimeout()
{
    QString url;
    int page = 0;
    if (m_tabKind == TeachingMaterialKind) {
        url = m_materials.prev_mdl;
        page = m_teachingBoard ? m_teachingBoard->currentPageIndex() + 1 : 0;
    }
    const QString data = previewInfoJson(url, page);
    const QString uid = GlobalCurrentUser::uid();
    qInfo().noquote() << QStringLiteral("Post old preview info, user_id: %1, data:%2").arg(uid, maskSecrets(data));
    // The answer is not read: the holder goes when the call ends.
    if (EntityNetworkReplyHolder *reply
        = StudentApis::instance()->trackLogEvent(this, int(TrackKind::Heartbeat), m_tabKind, uid, data))
        reply->setAutoDelete(true);
}

// ---- guide ----

void StudentPreview::slot_onShowGuidForm()
{
    auto *guide = new StudyGuidWidget(ui->widget);
    guide->setAttribute(Qt::WA_DeleteOnClose);
    connect(guide, &StudyGuidWidget::signal_completeGuid, this, &StudentPreview::slot_onCompleteGuid);
    guide->setTarget(ui->widget);
    guide->setGuideRect(ui->widget->geometry());
    guide->showStep(m_guideTextStep, m_guideHighlightStep);
    guide->show();
}

void StudentPreview::slot_onCompleteGuid(int index)
{
    // The order is the meaning of index: 0 overview, 1 teaching material, 2 audio, 3 video. An
    // index outside the list stores nothing, but the check for completion still runs.
    static const QStringList stepKeys {ConfigKeys::kCourseOverview, ConfigKeys::kTeachingMaterial,
        ConfigKeys::kAudioContent, ConfigKeys::kVideoContent};
    if (index >= 0 && index < stepKeys.size())
        ConfigFile::setValue(stepKeys.at(index), 0, ConfigKeys::kGroupCourseMaterial);
    checkGuideComplete();
}

void StudentPreview::checkGuideComplete()
{
    for (const QString &key : {ConfigKeys::kCourseOverview, ConfigKeys::kTeachingMaterial, ConfigKeys::kAudioContent,
             ConfigKeys::kVideoContent}) {
        // A part counts as seen once its key holds any text. The 0 stored by slot_onCompleteGuid
        // reads as "0", which is not empty, so it counts; the first key without a value ends the
        // check.
        if (ConfigFile::getValue(key, QString(), ConfigKeys::kGroupCourseMaterial).toString().isEmpty())
            return;
    }
    ConfigFile::setValue(ConfigKeys::kOldPreviewGuid, 0, ConfigKeys::kGroupCourseMaterial);
}

// Returns null when the response yields no materials. The window comes without a parent and not
// yet shown, so the caller shows it, and closing it deletes it. courseType becomes the window's
// source: with 0 its close button only sends the signal, and the caller has to close the window.
StudentPreview *newOldPreviewWindow(const QString &classId, int courseType, const QString &response)
{
    OldPreviewMaterials materials;
    parseOldPreviewMaterialsResponse(response, materials);
    if (materials.isEmpty()) {
        qCritical("Old preview details empty.");
        return nullptr;
    }
    auto *preview = new StudentPreview;
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setCourseInfo(classId, materials, courseType);
    return preview;
}
