#include "chat/CommentCheckWidget.h"

#include "widgets/FrameLess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

CommentCheckWidget::ExecHandler &execHandler()
{
    static CommentCheckWidget::ExecHandler handler;
    return handler;
}

CommentCheckWidget::Clock &clockSource()
{
    static CommentCheckWidget::Clock source;
    return source;
}

QWidget *placed(const QString &name, QWidget *parent, const QRect &geometry)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setGeometry(geometry);
    return widget;
}

QLabel *label(const QString &name, const QString &text, QWidget *parent, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

CommentCheckWidget::CommentCheckWidget(QWidget *parent)
    : QDialog(parent)
{
    buildForm();
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    m_frameLess = new FrameLess(this);
    m_delBtn->setEnabled(false);
    generateDigits();
    playSound();
}

CommentCheckWidget::~CommentCheckWidget()
{
    if (m_shakeTimerId != 0)
        killTimer(m_shakeTimerId);
}

void CommentCheckWidget::buildForm()
{
    setObjectName(QStringLiteral("CommentCheckWidget"));
    setWindowTitle(QStringLiteral("Form"));
    setFixedSize(714, 424);
    QWidget *frame = placed(QStringLiteral("frameWidget"), this, QRect(0, 0, 714, 424));
    QWidget *solid = placed(QStringLiteral("solidWidget"), frame, QRect(12, 12, 690, 400));

    // The left column: picture, caption, the numerals to type and what was typed.
    QWidget *picBox = placed(QStringLiteral("bigPicContainer"), solid, QRect(30, 30, 282, 131));
    m_bigPic = placed(QStringLiteral("bigPic"), picBox, QRect(kRestX, 0, 202, 131));
    label(QStringLiteral("label"), QStringLiteral("家长身份验证"), solid, QRect(95, 175, 152, 36));
    label(QStringLiteral("label_2"), QStringLiteral("请输入数字"), solid, QRect(135, 215, 71, 20));
    m_keysLabel = label(QStringLiteral("keysLabel"), QString(), solid, QRect(95, 245, 152, 44));
    QWidget *entry = placed(QStringLiteral("widget_2"), solid, QRect(90, 305, 129 + 40, 40));
    const QStringList underlines {QStringLiteral("widget_3"), QStringLiteral("widget_5"), QStringLiteral("widget_4")};
    QList<QLabel *> echoes;
    for (int i = 0; i < 3; ++i) {
        echoes << label(QStringLiteral("echoLabel%1").arg(i + 1), QString(), entry, QRect(i * 45, 0, 39, 30));
        placed(underlines.at(i), entry, QRect(i * 45, 32, 39, 2));
    }
    m_echo1 = echoes.at(0);
    m_echo2 = echoes.at(1);
    m_echo3 = echoes.at(2);
    m_delBtn = new QPushButton(entry);
    m_delBtn->setObjectName(QStringLiteral("delBtn"));
    m_delBtn->setGeometry(140, 18, 25, 12);

    // The right column: the keypad, 1 to 9 in rows and 0 below.
    QWidget *pad = placed(QStringLiteral("widget_6"), solid, QRect(400, 60, 231, 280));
    auto *grid = new QGridLayout(pad);
    grid->setContentsMargins(0, 0, 0, 0);
    m_keys.clear();
    for (int digit = 0; digit <= 9; ++digit) {
        auto *key = new QPushButton(pad);
        key->setObjectName(QStringLiteral("btn%1").arg(digit));
        key->setFixedSize(63, 63);
        m_keys << key;
        if (digit == 0)
            grid->addWidget(key, 3, 0);
        else
            grid->addWidget(key, (digit - 1) / 3, (digit - 1) % 3);
        connect(key, &QPushButton::clicked, this, [this, digit] { inputDigit(QString::number(digit)); });
    }

    auto *closeBtn = new QPushButton(solid);
    closeBtn->setObjectName(QStringLiteral("closeBtn"));
    closeBtn->setGeometry(650, 12, 28, 28);
    connect(closeBtn, &QPushButton::clicked, this, &CommentCheckWidget::on_closeBtn_clicked);
    connect(m_delBtn, &QPushButton::clicked, this, &CommentCheckWidget::on_delBtn_clicked);
}

QPushButton *CommentCheckWidget::keyButton(int digit) const
{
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
    const qint64 now = clockSource() ? clockSource()() : QDateTime::currentMSecsSinceEpoch();
    const std::array<int, 3> drawn = drawDigits(quint32(quint64(now) & 0xffffffffu));
    m_digit1 = drawn[0];
    m_digit2 = drawn[1];
    m_digit3 = drawn[2];
    const QString comma = QStringLiteral("，");
    m_keysLabel->setText(
        capitalNumeral(m_digit1) + comma + capitalNumeral(m_digit2) + comma + capitalNumeral(m_digit3));
}

void CommentCheckWidget::playSound()
{
    m_sound = new QMediaPlayer(this);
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
    if (!m_delBtn->isEnabled())
        m_delBtn->setEnabled(true);
    for (QLabel *echo : {m_echo1, m_echo2, m_echo3}) {
        if (!echo->text().isEmpty())
            continue;
        echo->setText(digit);
        if (echo == m_echo3)
            checkDigits();
        return;
    }
}

void CommentCheckWidget::on_delBtn_clicked()
{
    if (!m_echo3->text().isEmpty()) {
        m_echo3->clear();
    } else if (!m_echo2->text().isEmpty()) {
        m_echo2->clear();
    } else {
        m_echo1->clear();
        m_delBtn->setEnabled(false);
    }
}

void CommentCheckWidget::on_closeBtn_clicked()
{
    reject();
}

void CommentCheckWidget::checkDigits()
{
    if (m_echo1->text() == QString::number(m_digit1) && m_echo2->text() == QString::number(m_digit2)
        && m_echo3->text() == QString::number(m_digit3)) {
        accept();
        return;
    }
    startShake();
}

void CommentCheckWidget::startShake()
{
    if (m_shakeTimerId != 0)
        killTimer(m_shakeTimerId);
    m_shakeTick = 0;
    m_shakeX = 20;
    m_shakeLeft = false;
    m_shakeTimerId = startTimer(kShakeIntervalMs, Qt::CoarseTimer);
    m_bigPic->move(m_shakeX, 0);
}

void CommentCheckWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_shakeTimerId || m_shakeTimerId == 0) {
        QDialog::timerEvent(event);
        return;
    }
    ++m_shakeTick;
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
    const int oldX = m_shakeX;
    const bool wasLeft = m_shakeLeft;
    const int next = wasLeft ? oldX - step : oldX + step;
    if (next < lower) {
        m_shakeLeft = !m_shakeLeft;
        m_shakeX = lower - next;
    } else if (next > upper) {
        m_shakeLeft = !m_shakeLeft;
        m_shakeX = 2 * upper - next;
    } else {
        m_shakeX = next;
    }
    if (m_shakeTick > 12) {
        const bool crossed = wasLeft ? (m_shakeX < kRestX && kRestX <= oldX) : (oldX <= kRestX && kRestX < m_shakeX);
        if (m_shakeX == kRestX || crossed) {
            killTimer(m_shakeTimerId);
            m_shakeTimerId = 0;
            m_shakeX = kRestX;
            return;
        }
    }
    m_bigPic->move(m_shakeX, 0);
}

int CommentCheckWidget::exec()
{
    if (execHandler())
        return execHandler()(this);
    return QDialog::exec();
}

void CommentCheckWidget::setExecHandler(ExecHandler handler)
{
    execHandler() = std::move(handler);
}

void CommentCheckWidget::setClock(Clock clock_)
{
    clockSource() = std::move(clock_);
}
