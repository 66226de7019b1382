/*
 * Ties a downloaded audio row's widgets, muted player and engine mix together. bindData must come
 * first, as it supplies the file, checksum and list item that a click relies on. A click checks
 * the file, selects the row and passes the press to m_controlUtil; the play, pause and finish
 * slots then recolour the name or write an event. After a click the row also listens on the SDK
 * bus, and the next mixing start resets it if it is playing.
 */
#include "media/ListItemTeacherAudio.h"

#include "core/EventRecord.h"
#include "core/SignalQueueMgr.h"
#include "media/TeacherAudioListWidget.h"
#include "net/ElapsedTimeLog.h"
#include "platform/media/MultimediaLibrary.h"
#include "platform/media/SoundPlayer.h"
#include "rtc/SDKEventsBus.h"
#include "widgets/StyleSheetUtil.h"

#include "ui_ListItemTeacherAudio.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QUrl>

ListItemTeacherAudio::ListItemTeacherAudio(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ListItemTeacherAudio>())
{
    // The form's slider only shows the progress.
    ui->setupUi(this);
    // Plain widgets paint their sheet's background only when asked to.
    setAttribute(Qt::WA_StyledBackground);
    ui->widgetRoot->setAttribute(Qt::WA_StyledBackground);

    m_player = platform::createSoundPlayer(this);
    followControl(m_controlUtil, this);
    // Needs the form's widgets and the player, so it follows setupUi and createSoundPlayer. It
    // also has to precede any transition, which would use the player.
    m_controlUtil.init(m_player, ui->btnPlay, ui->sliderMedia, ui->labelCurTime, ui->labelWholeTime);
}

// Defined here because the unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
ListItemTeacherAudio::~ListItemTeacherAudio() = default;

QPushButton *ListItemTeacherAudio::playButton() const
{
    return ui->btnPlay;
}

QLabel *ListItemTeacherAudio::nameLabel() const
{
    return ui->labelName;
}

QSlider *ListItemTeacherAudio::slider() const
{
    return ui->sliderMedia;
}

QLabel *ListItemTeacherAudio::wholeTimeLabel() const
{
    return ui->labelWholeTime;
}

QWidget *ListItemTeacherAudio::rootWidget() const
{
    return ui->widgetRoot;
}

void ListItemTeacherAudio::bindData(
    QListWidgetItem *item, const VoiceMaterial &voice, const QString &filePath, int durationMs)
{
    ElapsedTimeLog timeLog(QStringLiteral("OpenAudioWidget"),
        QStringLiteral("%1:%2").arg(QStringLiteral("ListItemTeacherAudio::bindData")).arg(__LINE__));
    qInfo("bindData, audioFilePath:%s", qUtf8Printable(filePath));
    m_item = item;
    m_voice = voice;
    // Unique, so binding the row again to the same list does not make the slot run twice per
    // selection change.
    if (item != nullptr && item->listWidget() != nullptr)
        connect(item->listWidget(), &QListWidget::currentItemChanged, this,
            &ListItemTeacherAudio::slot_currentItemChanged, Qt::UniqueConnection);
    m_controlUtil.setAudioFile(voice.voice, filePath);
    m_controlUtil.onWholeDuation(durationMs);
    ui->labelName->setText(voice.name);
    // A row bound again while it plays keeps its media.
    if (m_audioFilePath != filePath || m_player->media().isEmpty()) {
        m_player->setMedia(QUrl::fromLocalFile(filePath));
        m_player->setMuted(true);
    }
    // Stored only after the comparison above, which needs the previous path. Stored earlier, a row
    // bound to a different file would keep its old media.
    m_audioFilePath = filePath;
    timeLog.print();
}

void ListItemTeacherAudio::on_btnPlay_clicked()
{
    // The isPlaying test comes first, so a click on a playing row never examines the file and
    // cannot be refused because of it.
    qInfo("on_btnPlay_clicked");
    // A start plays only a file that is still whole; a damaged one goes and the row offers the download.
    if (!m_controlUtil.isPlaying() && !TeacherAudioListWidget::isIntactFile(m_audioFilePath, m_voice.voice_md5)) {
        // A refused file ends the click here: the row is not selected, no play is announced and no
        // event is written.
        emit signal_fileRejected(m_item, m_voice);
        return;
    }
    // Selecting the row sends currentItemChanged, which paints its background through
    // slot_currentItemChanged. A row that is already current sends nothing and keeps its colour.
    if (m_item != nullptr && m_item->listWidget() != nullptr)
        m_item->listWidget()->setCurrentItem(m_item);
    SignalQueueMgr::instance()->signalAudioPlay();
    m_controlUtil.onPlayButtonClicked();
    // Connected after the press, so a start signal emitted during that call does not reach this
    // row and reset its own play. Unique, because several clicks may come before
    // slot_onStartAudioMixing disconnects.
    connect(SDKEventsBus::instance(), &SDKEventsBus::signal_onStartAudioMixing, this,
        &ListItemTeacherAudio::slot_onStartAudioMixing, Qt::UniqueConnection);
    // Operation 1 stands for any click that passed the file check, whatever state the row was in;
    // 2 is written on pause and 3 on finish.
    writeEvent(1);
}

void ListItemTeacherAudio::slot_onPlay()
{
    setAudioNameStatus();
}

void ListItemTeacherAudio::slot_onPause()
{
    writeEvent(2);
}

// Nothing to do: a pause leaves the name's colour alone, so it is still right after a resume.
void ListItemTeacherAudio::slot_onResume() { }

void ListItemTeacherAudio::slot_onFinished()
{
    setAudioNameStatus();
    writeEvent(3);
}

void ListItemTeacherAudio::setAudioNameStatus()
{
    // The colour follows the control's current state and not the slot that called, so the state
    // must have changed before this runs.
    const QString color = m_controlUtil.isPlaying() ? QStringLiteral("#ff8278") : QStringLiteral("#666666");
    qInfo("setAudioNameStatus newColor:%s", qUtf8Printable(color));
    StyleSheetUtil::setColor(ui->labelName, QStringLiteral("QLabel"), color);
}

void ListItemTeacherAudio::slot_onStartAudioMixing()
{
    qWarning("slot_onStartAudioMixing");
    if (m_controlUtil.isPlaying()) {
        qInfo("reset mediaplayer");
        m_controlUtil.reset();
    }
    qInfo("disconnect signal_onStartAudioMixing");
    // Drops the row's interest after one signal, whether or not it was playing; the next accepted
    // click connects it again.
    disconnect(SDKEventsBus::instance(), &SDKEventsBus::signal_onStartAudioMixing, this, nullptr);
}

void ListItemTeacherAudio::slot_list_widget_closed()
{
    m_controlUtil.reset();
}

void ListItemTeacherAudio::slot_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous)
{
    auto rowOf = [](QListWidgetItem *item) {
        // Either item can be null, when nothing was or is selected; the log then shows -1.
        return item != nullptr && item->listWidget() != nullptr ? item->listWidget()->row(item) : -1;
    };
    qInfo("slot_currentItemChanged current:%d, previous:%d", rowOf(current), rowOf(previous));
    if (m_item == nullptr)
        return;
    // Every row of the list gets this signal, but only the one gaining and the one losing the
    // selection repaint. Moving from row 2 to row 5 darkens 5, lightens 2 and leaves the others
    // untouched.
    if (current == m_item)
        StyleSheetUtil::setBackgroundColor(ui->widgetRoot, QStringLiteral("QWidget"), QStringLiteral("#dcdcdc"));
    else if (previous == m_item)
        StyleSheetUtil::setBackgroundColor(ui->widgetRoot, QStringLiteral("QWidget"), QStringLiteral("#f0f0f0"));
}

void ListItemTeacherAudio::writeEvent(int operation) const
{
    EventRecord(262, QStringLiteral("play_audio"))
        .id(QStringLiteral("room"), m_classId)
        .number(QStringLiteral("operation"), operation)
        .text(QStringLiteral("file_path"), m_audioFilePath)
        .write();
}
