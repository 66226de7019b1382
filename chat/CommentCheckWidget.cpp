/*
 * Draws three digits from the clock as the dialog is built, shows them as capital numerals and
 * plays a sound. Each key press fills the first empty echo label, and filling the third one
 * compares all three with the drawn digits: a match accepts the dialog, a mismatch starts a
 * timer-driven shake. The typed digits stay after a mismatch, so the user has to delete before
 * trying again. The exec handler and the sound path are static and shared by all instances.
 */
#include "chat/CommentCheckWidget.h"

#include "core/Clock.h"
#include "platform/media/MultimediaLibrary.h"
#include "platform/media/SoundPlayer.h"
#include "widgets/FrameLess.h"

#include "ui_CommentCheckWidget.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimerEvent>
#include <QtDebug>

namespace {

// A function-local static is built on first use, so setExecHandler works however early it is
// called. It starts empty, which means the normal modal loop.
CommentCheckWidget::ExecHandler &execHandler()
{
    static CommentCheckWidget::ExecHandler handler;
    return handler;
}

} // namespace

CommentCheckWidget::CommentCheckWidget(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CommentCheckWidget>())
{
    ui->setupUi(this);
    // Plain widgets paint their sheet's background only when asked to.
    for (QWidget *styled : {ui->frameWidget, ui->solidWidget, ui->bigPicContainer, ui->bigPic, ui->widget_2,
             ui->widget_3, ui->widget_5, ui->widget_4, ui->widget_6})
        styled->setAttribute(Qt::WA_StyledBackground);
    // The position in this list is the digit the key types, so the order must stay 0 to 9.
    m_keys = {ui->btn0, ui->btn1, ui->btn2, ui->btn3, ui->btn4, ui->btn5, ui->btn6, ui->btn7, ui->btn8, ui->btn9};
    for (int digit = 0; digit < m_keys.size(); ++digit)
        connect(m_keys.at(digit), &QPushButton::clicked, this, [this, digit] { inputDigit(QString::number(digit)); });
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    m_frameLess = new FrameLess(this);
    ui->delBtn->setEnabled(false);
    generateDigits();
    playSound();
}

CommentCheckWidget::~CommentCheckWidget()
{
    if (m_shakeTimerId != 0)
        killTimer(m_shakeTimerId);
}

QLabel *CommentCheckWidget::keysLabel() const
{
    return ui->keysLabel;
}

QList<QLabel *> CommentCheckWidget::echoLabels() const
{
    return {ui->echoLabel1, ui->echoLabel2, ui->echoLabel3};
}

QPushButton *CommentCheckWidget::delButton() const
{
    return ui->delBtn;
}

QWidget *CommentCheckWidget::bigPic() const
{
    return ui->bigPic;
}

QPushButton *CommentCheckWidget::keyButton(int digit) const
{
    // Gives null for a digit outside 0 to 9.
    return digit >= 0 && digit < m_keys.size() ? m_keys.at(digit) : nullptr;
}

QString CommentCheckWidget::capitalNumeral(int digit)
{
    static const QStringList numerals {QStringLiteral("零"), QStringLiteral("壹"), QStringLiteral("贰"),
        QStringLiteral("叁"), QStringLiteral("肆"), QStringLiteral("伍"), QStringLiteral("陆"), QStringLiteral("柒"),
        QStringLiteral("捌"), QStringLiteral("玖")};
    return digit >= 0 && digit < numerals.size() ? numerals.at(digit) : QString();
}

std::array<int, 3> CommentCheckWidget::drawDigits(quint32 seed)
{
    // The same seed gives the same three digits, and a digit may repeat within a draw.
    QRandomGenerator generator(seed);
    std::array<int, 3> drawn {};
    for (int &digit : drawn)
        digit = int(generator.generate() % 10);
    return drawn;
}

static QString &soundOverride()
{
    static QString path;
    return path;
}

QString CommentCheckWidget::soundPath()
{
    if (!soundOverride().isEmpty())
        return soundOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/resources/helpdeskLock.mp3");
}

void CommentCheckWidget::setSoundPath(const QString &path)
{
    soundOverride() = path;
}

void CommentCheckWidget::generateDigits()
{
    // The digits are drawn from the time in milliseconds.
    const qint64 now = Clock::program().nowMs();
    // Keeps the low 32 bits of the time, as the generator takes a 32-bit seed.
    const std::array<int, 3> drawn = drawDigits(quint32(quint64(now) & 0xffffffffu));
    m_digit1 = drawn[0];
    m_digit2 = drawn[1];
    m_digit3 = drawn[2];
    const QString comma = QStringLiteral("，");
    ui->keysLabel->setText(
        capitalNumeral(m_digit1) + comma + capitalNumeral(m_digit2) + comma + capitalNumeral(m_digit3));
}

void CommentCheckWidget::playSound()
{
    // Created before the file check, so soundPlayer() has a player to return even when the file is
    // missing.
    m_sound = platform::createSoundPlayer(this);
    const QString path = soundPath();
    // The dialog works the same without its sound.
    if (!QFileInfo(path).isFile()) {
        qWarning().noquote() << "helpdesk check sound missing:" << path;
        return;
    }
    m_sound->setMedia(QUrl::fromLocalFile(path));
    m_sound->setVolume(80);
    m_sound->play();
}

void CommentCheckWidget::inputDigit(const QString &digit)
{
    if (!ui->delBtn->isEnabled())
        ui->delBtn->setEnabled(true);
    // With all three labels full the loop finds no empty one and the key press is ignored. The
    // check therefore runs once per filling of the third label.
    for (QLabel *echo : {ui->echoLabel1, ui->echoLabel2, ui->echoLabel3}) {
        if (!echo->text().isEmpty())
            continue;
        echo->setText(digit);
        if (echo == ui->echoLabel3)
            checkDigits();
        return;
    }
}

// The name matters: setupUi connects the slot to delBtn by it. Digits go from the last to the
// first, so after 4, 7 the first click leaves 4 and the second empties the row and disables the
// button.
void CommentCheckWidget::on_delBtn_clicked()
{
    if (!ui->echoLabel3->text().isEmpty()) {
        ui->echoLabel3->clear();
    } else if (!ui->echoLabel2->text().isEmpty()) {
        ui->echoLabel2->clear();
    } else {
        ui->echoLabel1->clear();
        ui->delBtn->setEnabled(false);
    }
}

void CommentCheckWidget::on_closeBtn_clicked()
{
    reject();
}

void CommentCheckWidget::checkDigits()
{
    if (ui->echoLabel1->text() == QString::number(m_digit1) && ui->echoLabel2->text() == QString::number(m_digit2)
        && ui->echoLabel3->text() == QString::number(m_digit3)) {
        accept();
        return;
    }
    startShake();
}

void CommentCheckWidget::startShake()
{
    // A second wrong entry during a shake restarts it; without the kill the old timer would keep
    // running with its id lost.
    if (m_shakeTimerId != 0)
        killTimer(m_shakeTimerId);
    m_shakeTick = 0;
    m_shakeX = 20;
    m_shakeLeft = false;
    m_shakeTimerId = startTimer(kShakeIntervalMs, Qt::CoarseTimer);
    ui->bigPic->move(m_shakeX, 0);
}

// Moves the picture one step per tick, in swings that shrink from 20 to 10 to 5 pixels. From the
// start at 20 the positions are 40, 60, 40, 20, 10, 20, 30, 40, 45, 50, 45, 40, and tick 13 ends
// the shake.
void CommentCheckWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_shakeTimerId || m_shakeTimerId == 0) {
        QDialog::timerEvent(event);
        return;
    }
    ++m_shakeTick;
    // These values hold from tick 9 on; the branches below widen them for the earlier ticks.
    int step = 5;
    int lower = 30;
    int upper = 50;
    if (m_shakeTick <= 4) {
        step = 20;
        lower = 20;
        upper = 60;
    } else if (m_shakeTick <= 8) {
        step = 10;
        lower = 20;
        upper = 60;
    }
    // The old position and direction are kept because the crossing test below needs them after
    // both may have changed.
    const int oldX = m_shakeX;
    const bool wasLeft = m_shakeLeft;
    const int next = wasLeft ? oldX - step : oldX + step;
    if (next < lower) {
        m_shakeLeft = !m_shakeLeft;
        m_shakeX = lower - next;
    } else if (next > upper) {
        m_shakeLeft = !m_shakeLeft;
        // Turns back at the upper bound by the overshoot: at 60 with step 20, next is 80 and the
        // picture goes to 40.
        m_shakeX = 2 * upper - next;
    } else {
        m_shakeX = next;
    }
    // The picture passes the rest position several times on its way, so only a pass after tick 12
    // may stop it.
    if (m_shakeTick > 12) {
        const bool crossed = wasLeft ? (m_shakeX < kRestX && kRestX <= oldX) : (oldX <= kRestX && kRestX < m_shakeX);
        if (m_shakeX == kRestX || crossed) {
            killTimer(m_shakeTimerId);
            m_shakeTimerId = 0;
            m_shakeX = kRestX;
            // No move is needed here: tick 12 has already put the picture at 40, and the step to
            // 35 is dropped.
            return;
        }
    }
    ui->bigPic->move(m_shakeX, 0);
}

int CommentCheckWidget::exec()
{
    // The handler gets this dialog, and its return value stands as the dialog's result.
    if (execHandler())
        return execHandler()(this);
    return QDialog::exec();
}

void CommentCheckWidget::setExecHandler(ExecHandler handler)
{
    execHandler() = std::move(handler);
}
