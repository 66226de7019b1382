#include "whiteboard/studentclasscancelprompt.h"

#include "core/Paths.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/IAVPlayerBackend.h"
#include "ui_studentclasscancelprompt.h"

namespace {

int &hideAfterMs()
{
    static int ms = studentclasscancelprompt::kHideAfterMs;
    return ms;
}

} // namespace

studentclasscancelprompt::studentclasscancelprompt(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::studentclasscancelprompt>())
{
    ui->setupUi(this);
    // Without a parent this is a borderless window of which only the picture shows.
    setAutoFillBackground(false);
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    // A missing or unplayable file fails inside the player: the prompt stays silent.
    m_player = new QtAV::AVPlayer(this);
    m_player->setFile(soundFilePath());
    m_player->backend()->setVolume(kSoundVolume);
    m_player->play();

    // Nothing refers to the prompt once it is hidden, so it goes with its player.
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(hideAfterMs());
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        hide();
        deleteLater();
    });
    m_hideTimer.start();
}

studentclasscancelprompt::~studentclasscancelprompt() = default;

QString studentclasscancelprompt::soundFilePath()
{
    return applicationDir() + QStringLiteral("/resources/classcancel.mp3");
}

void studentclasscancelprompt::setHideAfterMsForTesting(int ms)
{
    hideAfterMs() = ms > 0 ? ms : kHideAfterMs;
}
