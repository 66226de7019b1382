/*
 * Shows one row per voice material and picks its kind by testing the file on disk: playable when
 * the file passes, download when it does not. bindData stores its input and runs buildList,
 * buildItem and createItemWidget, which finds or makes the row in m_rows, keyed by URL. A finished
 * download or a rejected file comes back through a slot that swaps the widget inside the same list
 * item and brings the map entry up to date. The class id is copied into a playable row as it is
 * created, so setClassId belongs before bindData.
 */
#include "media/TeacherAudioListWidget.h"

#include "core/LogMask.h"
#include "core/Paths.h"
#include "media/ListItemTeacherAudio.h"
#include "media/ListItemTeacherAudioNotDownloaded.h"
#include "net/ElapsedTimeLog.h"
#include "net/HttpUtil.h"
#include "widgets/LoadingWidget.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Joins the two with a colon for the timing log: "buildList" and 12 give "buildList:12".
QString timedLabel(const char *name, int line)
{
    return QStringLiteral("%1:%2").arg(QLatin1String(name)).arg(line);
}

} // namespace

TeacherAudioListWidget::TeacherAudioListWidget(QWidget *parent)
    : BaseMainWidget(parent)
{
    setObjectName(QStringLiteral("TeacherAudioListWidget"));
    ui.setupUi(this, tr("Audio"), QStringLiteral("verticalLayout_2"));
    // Uses the layout and content widget of ui, so it has to come after setupUi.
    m_loading = new LoadingWidget(ui.vlayoutContent, ui.widgetContent);
    m_loading->setObjectName(QStringLiteral("widgetAudioListLoading"));
}

TeacherAudioListWidget::~TeacherAudioListWidget()
{
    qInfo("~TeacherAudioListWidget");
}

// The hash is compared as lower-case hex, so a checksum given in upper case matches too.
bool TeacherAudioListWidget::isIntactFile(const QString &filePath, const QString &md5Hex)
{
    const QFileInfo info(filePath);
    // A missing or empty file fails here and is left where it is; only the checksum path below
    // deletes.
    if (!info.isFile() || info.size() <= 0)
        return false;
    // With no checksum to compare, having at least one byte is enough.
    if (md5Hex.isEmpty())
        return true;
    QFile file(filePath);
    QCryptographicHash hash(QCryptographicHash::Md5);
    // addData reads the file in pieces to its end and returns false on a read error, so a large
    // recording is not held in memory whole.
    const bool read = file.open(QIODevice::ReadOnly) && hash.addData(&file);
    // Closed before the possible removal below, since Windows refuses to delete a file that is
    // still open.
    file.close();
    if (read && QString::fromLatin1(hash.result().toHex()) == md5Hex.toLower())
        return true;
    // A file that could not be opened or read ends up here as well as one with the wrong hash.
    // Removing it makes the next check fail at the size test, so the row offers a download.
    qWarning("audio file:%s does not match its md5, deleted", qUtf8Printable(filePath));
    QFile::remove(filePath);
    return false;
}

void TeacherAudioListWidget::bindData(
    const QString &folderName, const QVector<VoiceMaterial> &voices, const DurationMap &durations)
{
    ElapsedTimeLog timeLog(QStringLiteral("OpenAudioWidget"), timedLabel("TeacherAudioListWidget::bindData", __LINE__));
    m_voices = voices;
    m_folderName = folderName;
    m_durations = durations;
    // Runs after the three members are stored, because the build steps read the voices, the folder
    // and the durations from them.
    buildList();
    if (voices.isEmpty()) {
        m_loading->setNoDataImage();
        m_loading->setStateText(tr("no audio"), LoadingWidget::NoData);
        m_loading->setState(LoadingWidget::NoData);
    }
    timeLog.print();
}

void TeacherAudioListWidget::buildList()
{
    ElapsedTimeLog timeLog(
        QStringLiteral("OpenAudioWidget"), timedLabel("TeacherAudioListWidget::buildList", __LINE__));
    for (const VoiceMaterial &voice : qAsConst(m_voices))
        buildItem(voice);
    timeLog.print();
}

void TeacherAudioListWidget::buildItem(const VoiceMaterial &voice)
{
    ElapsedTimeLog timeLog(
        QStringLiteral("OpenAudioWidget"), timedLabel("TeacherAudioListWidget::buildItem", __LINE__));
    // A URL that is missing from the map gets a duration of 1.
    const int duration = m_durations.value(voice.voice, 1);
    createItemWidget(voice, voice.voice, duration);
    timeLog.print();
}

// Makes or refreshes the row of one URL. There are three cases: no entry yet, an entry of the
// right kind whose widget is alive, and an entry whose widget has to be replaced. Two materials
// with the same URL share one row, and the later one is what it shows.
void TeacherAudioListWidget::createItemWidget(const VoiceMaterial &voice, const QString &url, int duration)
{
    ElapsedTimeLog timeLog(
        QStringLiteral("OpenAudioWidget"), timedLabel("TeacherAudioListWidget::createItemWidget", __LINE__));
    const QString path = localFilePathForUrl(url, resourceDirFor(m_folderName));
    // A URL-less material has no file; an empty or damaged one counts as missing.
    int kind = kNotDownloaded;
    if (!url.isEmpty() && isIntactFile(path, voice.voice_md5)) {
        qInfo("audio file:%s already exists", qUtf8Printable(path));
        kind = kDownloaded;
    } else {
        qInfo("audio file:%s doesn't exist", qUtf8Printable(path));
    }

    auto it = m_rows.find(url);
    QWidget *widget = nullptr;
    if (it == m_rows.end()) {
        // Passing the list to the constructor appends the item, so new rows stand in the order of
        // the voices.
        auto *item = new QListWidgetItem(ui.listWidget);
        widget = kind == kDownloaded ? createDownloadedItem(item) : createNotDownloadedItem(item);
        ui.listWidget->setItemWidget(item, widget);
        it = m_rows.insert(url, Row {item, widget, kind});
    } else if (it->kind == kind && it->widget) {
        widget = it->widget;
    } else {
        // The row changed kind (or lost its widget): a new widget replaces the old one, and the entry
        // follows it, so no later opening reuses the widget the replacement deleted.
        widget = kind == kDownloaded ? createDownloadedItem(it->item) : createNotDownloadedItem(it->item);
        ui.listWidget->setItemWidget(it->item, widget);
        it->widget = widget;
        it->kind = kind;
    }

    QListWidgetItem *item = it->item;
    // The casts are unchecked and rely on kind naming the widget's real class. Wherever a row's
    // widget is replaced, kind has to change with it.
    if (kind == kDownloaded)
        static_cast<ListItemTeacherAudio *>(widget)->bindData(item, voice, path, duration);
    else
        static_cast<ListItemTeacherAudioNotDownloaded *>(widget)->bindData(m_folderName, item, voice, duration);
    // The list does not take a row's height from its item widget; without the hint the row would
    // get the default text height.
    item->setSizeHint(widget->size());
    timeLog.print();
}

QWidget *TeacherAudioListWidget::createDownloadedItem(QListWidgetItem *item)
{
    qInfo("create ListItemTeacherAudio, item:%llx", qulonglong(quintptr(item)));
    auto *row = new ListItemTeacherAudio(ui.listWidget);
    row->setClassId(m_classId);
    connect(row, &ListItemTeacherAudio::signal_fileRejected, this, &TeacherAudioListWidget::slot_fileRejected);
    return row;
}

QWidget *TeacherAudioListWidget::createNotDownloadedItem(QListWidgetItem *item)
{
    qInfo("create create ListItemTeacherAudioNotDownloaded, item:%llx", qulonglong(quintptr(item)));
    auto *row = new ListItemTeacherAudioNotDownloaded(ui.listWidget);
    connect(
        row, &ListItemTeacherAudioNotDownloaded::signal_onDownloadOk, this, &TeacherAudioListWidget::slot_onDownloadOk);
    return row;
}

// Turns a download row into a playable one in place, so the row keeps its position. The checksum
// is not tested here; a row that later refuses its file returns through slot_fileRejected.
void TeacherAudioListWidget::slot_onDownloadOk(QListWidgetItem *item, VoiceMaterial voice, QString url, int duration)
{
    // Ignores a report whose item is null or does not belong to this list.
    if (item == nullptr || item->listWidget() != ui.listWidget)
        return;
    auto *row = static_cast<ListItemTeacherAudio *>(createDownloadedItem(item));
    // The download row that reported goes once its signal has returned.
    ui.listWidget->setItemWidget(item, row);
    const QString path = localFilePathForUrl(url, resourceDirFor(m_folderName));
    row->bindData(item, voice, path, duration);
    item->setSizeHint(row->size());
    auto it = m_rows.find(url);
    // Keeps the map in step with the list: with kind now kDownloaded, the next bindData finds a
    // matching entry and reuses this widget instead of building another.
    if (it != m_rows.end() && it->item == item) {
        it->widget = row;
        it->kind = kDownloaded;
    }
}

// Does not force the download row but has createItemWidget test the file again. If the file is
// gone or damaged, the kind goes from 1 to 0 and a download row replaces this one; if it passes,
// the same row is bound again.
void TeacherAudioListWidget::slot_fileRejected(QListWidgetItem *item, VoiceMaterial voice)
{
    if (item == nullptr || item->listWidget() != ui.listWidget)
        return;
    // The URL is masked before it reaches the log.
    qWarning("audio row of %s shows the download again", qUtf8Printable(maskSecrets(voice.voice)));
    createItemWidget(voice, voice.voice, m_durations.value(voice.voice, 1));
}

void TeacherAudioListWidget::on_closePushButton_clicked()
{
    close();
}

// Reaches the rows with findChildren, which searches all levels; that matters because
// setItemWidget puts them under the list's viewport, not directly under the list. Download rows
// get no call here.
void TeacherAudioListWidget::closeEvent(QCloseEvent *event)
{
    BaseMainWidget::closeEvent(event);
    qInfo("signalAudioListWidgetClosed");
    // Its downloaded rows stop and reset with it.
    for (ListItemTeacherAudio *row : ui.listWidget->findChildren<ListItemTeacherAudio *>())
        row->slot_list_widget_closed();
}
