/*
 * Ties one member's data to the form: setUserInfo fixes whose tile it is, and setMembers then
 * follows that member's row, with m_shown holding the last known state so that only differences
 * are drawn. Pictures come in two ways, by giving the engine a view in switchVideoWidget or as
 * ready images through slot_deliverImage. Tool bar calls go to m_roleTool, which stays null until
 * addTool is called. The helpers at the top work out how opaque the plate behind the name must be.
 */
#include "classroom/WidgetVideoItem.h"

#include "classroom/WidgetVideoTool.h"
#include "rtc/SDKProxy.h"
#include "session/GlobalCurrentUser.h"
#include "widgets/TranslatedText.h"

#include "ui_WidgetVideoItem.h"

#include <QLabel>
#include <QResizeEvent>
#include <QtDebug>

#include <cmath>

namespace {

const char kSignalSheet[] = "QLabel{background-image: url(:image/class/%1);background-color:rgba(0,0,0,0);}";

QString address(const void *p)
{
    return QString::number(quintptr(p), 16);
}

// The contrast a name keeps to its plate whatever the picture under the plate: what small text needs to
// read easily (4.5 to 1), with room for the letters' thin strokes, which come out a little short of their
// colour. Colours of middle lightness get as near as an opaque plate comes.
constexpr double kNameContrast = 5.5;
// The plate is never fainter than the praise count's.
constexpr int kLeastPlateAlpha = 102;

double linearChannel(int value)
{
    const double s = value / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// The 0-255 channel value of a linear light level.
double encodedChannel(double linear)
{
    // Callers may pass a level outside 0 to 1 when no plate reaches the wanted contrast; the clamp
    // turns it into an end of the range, which namePlate then makes an opaque plate.
    linear = qBound(0.0, linear, 1.0);
    const double s = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return s * 255.0;
}

// Relative luminance, from 0 for black to 1 for white. Alpha is left out, so a translucent text
// colour is rated as if it were opaque.
double luminance(const QColor &colour)
{
    return 0.2126 * linearChannel(colour.red()) + 0.7152 * linearChannel(colour.green())
        + 0.0722 * linearChannel(colour.blue());
}

// Black or white, as opaque as it must be for the text to keep its contrast over the worst picture
// (white under a black plate, black under a white one).
QString namePlate(const QColor &text)
{
    const double l = luminance(text);
    // Contrast is (lighter + 0.05) / (darker + 0.05), so this picks the plate colour that can
    // stand out more. The two sides meet at a luminance of about 0.179: lighter text gets black,
    // darker text white.
    const bool dark = (l + 0.05) / 0.05 >= 1.05 / (l + 0.05);
    int alpha = 255;
    if (dark) {
        // The plate over white may be no lighter than this.
        const double most = (l + 0.05) / kNameContrast - 0.05;
        // A black plate over white shows as 255 - alpha. White text: most = 1.05 / 5.5 - 0.05 =
        // 0.141, encoded 104.9, rounded down to 104, so alpha is 151. Rounding down keeps the
        // contrast from falling short.
        alpha = 255 - int(std::floor(encodedChannel(most)));
    } else {
        const double least = kNameContrast * (l + 0.05) - 0.05;
        // A white plate over black shows as alpha itself, so here the rounding goes up. Black
        // text: least = 5.5 * 0.05 - 0.05 = 0.225, encoded 130.5, so alpha is 131.
        alpha = int(std::ceil(encodedChannel(least)));
    }
    alpha = qBound(kLeastPlateAlpha, alpha, 255);
    const int plate = dark ? 0 : 255;
    return QStringLiteral("background-color: rgba(%1,%1,%1,%2); border-radius: 4px; padding: 0px 5px; margin: 7px 0px;")
        .arg(plate)
        .arg(alpha);
}

} // namespace

WidgetVideoItem::WidgetVideoItem(const ClassCapabilities &capabilities, QWidget *parent)
    : IWidget(parent)
    , ui(std::make_unique<Ui::WidgetVideoItem>())
    , m_capabilities(capabilities)
{
    qInfo().noquote() << QStringLiteral("myvideo: construct WidgetVideoItem, this:%1").arg(address(this));
    ui->setupUi(this);
    // Alerts carry member names from the server: shown as they are, never as markup.
    ui->labelAlertMsg->setTextFormat(Qt::PlainText);
    ui->nickName->setStyleSheet(nameStyleFor(Qt::white));
    muteVideo(true);
    ui->labelCounter->setText(QString());
    ui->labelCountDownMsg->setText(QString());
    // The icon is in none of the form's layouts, so its place is set here and again in
    // resizeEvent.
    m_signalIcon = new QLabel(this);
    m_signalIcon->setObjectName(QStringLiteral("labelSignal"));
    m_signalIcon->setGeometry(width() - 50, 40, 36, 36);
    m_signalIcon->setStyleSheet(QString::fromLatin1(kSignalSheet).arg(QStringLiteral("icon_signal2.png")));
    m_signalIcon->hide();
    // The Dialog flag makes the tile a window of its own even with a parent. The frameless flag
    // goes with the translucent background, which Windows honours only on frameless windows.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

// Defined here, where the generated Ui class is complete; from the header, which only declares it,
// unique_ptr could not delete the form.
WidgetVideoItem::~WidgetVideoItem() = default;

QWidget *WidgetVideoItem::formChild(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

void WidgetVideoItem::addTool(WidgetVideoTool *tool)
{
    m_roleTool = tool;
    ui->layoutTool->addWidget(tool);
}

void WidgetVideoItem::setMembers(const ClassMembers *members)
{
    // Dropping the old connection first keeps a change from being drawn twice when this is called
    // again; on a connection never made it does nothing.
    disconnect(m_membersFollowed);
    m_members = members;
    if (members == nullptr)
        return;
    // The tile starts as its maker set it up; only what changes later is drawn.
    m_shown = members->member(m_userInfo.uid);
    m_membersFollowed = connect(members, &ClassMembers::memberChanged, this, [this](const QString &uid) {
        if (uid != m_userInfo.uid || m_members == nullptr)
            return;
        // The old row is set aside and m_shown replaced before drawing, so whatever showMember
        // sets off already finds the new state there.
        const ClassMember before = m_shown;
        m_shown = m_members->member(uid);
        showMember(m_shown, before);
    });
}

void WidgetVideoItem::showMember(const ClassMember &row, const ClassMember &before)
{
    if (row.joined != before.joined)
        setJoined(row.joined);
    if (row.praiseCount != before.praiseCount)
        setPraiseCount(row.praiseCount);
}

void WidgetVideoItem::setCoursewareShown(bool shown)
{
    if (m_roleTool != nullptr)
        m_roleTool->setCoursewareShown(shown);
}

void WidgetVideoItem::setVolume(int volume)
{
    if (m_roleTool != nullptr)
        m_roleTool->setVolume(volume);
}

void WidgetVideoItem::setToolVisible(bool visible)
{
    if (m_roleTool != nullptr)
        m_roleTool->setVisible(visible);
}

void WidgetVideoItem::updateTools(bool hovered)
{
    if (m_roleTool != nullptr)
        m_roleTool->updateButtons(hovered, m_joined);
}

void WidgetVideoItem::setUserInfo(const Utility::UserInfo &info)
{
    m_userInfo = info;
    // A tile shown for another member draws that member's row from here on.
    if (m_members != nullptr)
        m_shown = m_members->member(info.uid);
    // Where members are managed, a student's name carries the uid, as in name-12, and takes the
    // pen colour; otherwise the name stays plain and keeps its present colour.
    QString display = info.name;
    if (m_capabilities.managesMembers && info.type == UserList::kStudentType) {
        display = info.name + QLatin1Char('-') + info.uid;
        setLabelStyle(info.penColor);
    }
    ui->nickName->setText(display);
    ui->nickName->show();
    ui->videoWidget->setUid(info.name + QLatin1Char('-') + info.uid);
    setPraiseCount(info.praiseCount);
    if (info.uid == GlobalCurrentUser::uid())
        m_signalIcon->show();
    if (m_roleTool != nullptr)
        m_roleTool->setUserInfo(info);
}

void WidgetVideoItem::setNickNameText(const QString &text)
{
    ui->nickName->setText(text);
}

WidgetVideo *WidgetVideoItem::getVideoWidget() const
{
    return ui->videoWidget;
}

void WidgetVideoItem::setJoined(bool joined)
{
    m_joined = joined;
    m_signalIcon->setVisible(joined);
}

void WidgetVideoItem::setSignalVisible(bool visible)
{
    m_signalIcon->setVisible(visible);
}

void WidgetVideoItem::muteVideo(bool bMute)
{
    qInfo() << "<Item MuteVideo> bMute:" << bMute;
    ui->videoWidget->setVideoMuted(bMute);
}

void WidgetVideoItem::setAlertMsg(const QString &text)
{
    ui->labelAlertMsg->setText(text);
}

// m_joined is left alone, so redrawJoined can bring the icon back from the row; the muting and the
// text stay until another call changes them.
void WidgetVideoItem::showNotComingYet()
{
    muteVideo(true);
    setAlertMsg(translated("notcomingyet"));
    setSignalVisible(false);
}

void WidgetVideoItem::redrawJoined()
{
    if (m_members != nullptr)
        setJoined(m_shown.joined);
}

void WidgetVideoItem::setCountDownMsg(const QString &text)
{
    ui->labelCountDownMsg->setText(text);
}

// Minutes are not split into hours: 125 gives 2:05 and 3725 gives 62:05. With show false the text
// is empty, the label itself is not hidden.
QString WidgetVideoItem::countDownText(int seconds, bool show)
{
    if (!show)
        return QString();
    const int m = seconds / 60;
    const int s = seconds % 60;
    return s >= 10 ? QStringLiteral("%1:%2").arg(m).arg(s) : QStringLiteral("%1:0%2").arg(m).arg(s);
}

void WidgetVideoItem::setCountDown(int seconds, bool show)
{
    ui->labelCounter->setText(countDownText(seconds, show));
}

void WidgetVideoItem::setPraiseCount(int count)
{
    ui->labelPraiseNum->setText(QStringLiteral("x%1").arg(count));
}

QString WidgetVideoItem::labelStyleFor(double colors)
{
    // The number holds red in its lowest byte, then green, blue and alpha. Going through qint64
    // lets a negative value wrap into 32 bits: -16776961 becomes 0xFF0000FF, opaque red. Zero
    // counts as no colour and becomes opaque blue.
    quint32 v = quint32(qint64(colors));
    if (v == 0)
        v = 0xFFFF0000u;
    return nameStyleFor(QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)));
}

QString WidgetVideoItem::nameStyleFor(const QColor &text)
{
    return QStringLiteral("color: rgba(%1,%2,%3,%4); font: 75 18px \"微软雅黑\";")
               .arg(text.red())
               .arg(text.green())
               .arg(text.blue())
               .arg(text.alpha())
        + namePlate(text);
}

void WidgetVideoItem::setLabelStyle(double colors)
{
    ui->nickName->setStyleSheet(labelStyleFor(colors));
}

void WidgetVideoItem::setNetworkQuality(const QString &uid, int txQuality, int rxQuality)
{
    // The uid only picks which figure counts, rx for the own member and tx for others. It is not
    // compared with the tile's member, so the caller must choose the right tile. A figure below 1
    // leaves the last icon in place.
    const int q = uid == GlobalCurrentUser::uid() ? rxQuality : txQuality;
    QString image;
    if (q == 1 || q == 2)
        image = QStringLiteral("icon_signal1.png");
    else if (q == 3)
        image = QStringLiteral("icon_signal2.png");
    else if (q == 4)
        image = QStringLiteral("icon_signal3.png");
    else if (q >= 5)
        image = QStringLiteral("icon_signal4.png");
    else
        return;
    m_signalIcon->setStyleSheet(QString::fromLatin1(kSignalSheet).arg(image));
}

void WidgetVideoItem::setShowEnlargeBtn(bool show)
{
    const bool effective = show && m_capabilities.enlargesOwnVideo;
    ui->btnVideoEnlarge->setVisible(effective);
    qInfo().noquote() << QStringLiteral("enlargeVideo:setShowEnlargeBtn, enbable: %1").arg(effective);
}

void WidgetVideoItem::setVideoCrop(bool crop)
{
    ui->videoWidget->setCropToFit(crop);
}

// The own uid goes through the local call, others through the remote one, and only a result of 0
// counts as success. The tile's own picture is repainted even when another view, or null, was
// given.
bool WidgetVideoItem::switchVideoWidget(WidgetVideo *view)
{
    const int n = int(m_userInfo.uid.toUInt());
    const int result = m_userInfo.uid == GlobalCurrentUser::uid() ? SDKProxy::instance()->setupLocalVideo(n, view)
                                                                  : SDKProxy::instance()->setupRemoteVideo(n, view);
    if (result != 0)
        qCritical() << "switch video widget failured.";
    ui->videoWidget->update();
    return result == 0;
}

bool WidgetVideoItem::attachVideoView()
{
    return switchVideoWidget(ui->videoWidget);
}

bool WidgetVideoItem::detachVideoView()
{
    return switchVideoWidget(nullptr);
}

void WidgetVideoItem::switchSmallVideo()
{
    qInfo().noquote() << QStringLiteral("<selectSomeOne> start switchSmallVideo, this:%1").arg(address(this));
    setAlertMsg(QString());
    switchVideoWidget(ui->videoWidget);
    muteVideo(false);
    qInfo().noquote() << QStringLiteral("<selectSomeOne> end switchSmallVideo, this:%1").arg(address(this));
}

void WidgetVideoItem::hideOverlay()
{
    ui->widget_top->hide();
    setToolVisible(false);
}

void WidgetVideoItem::slot_deliverImage(int uid, QImage img)
{
    // Images for other members are dropped here, so one signal can feed several tiles; the uids
    // are compared as numbers.
    if (uid == m_userInfo.uid.toInt())
        ui->videoWidget->setVideoImage(img);
}

void WidgetVideoItem::mouseIn()
{
    if (m_joined)
        updateTools(true);
}

void WidgetVideoItem::mouseOut()
{
    updateTools(false);
}

void WidgetVideoItem::resizeEvent(QResizeEvent *event)
{
    IWidget::resizeEvent(event);
    // Keeps the icon 14 pixels off the right edge (50 less its own 36) as the width changes.
    m_signalIcon->setGeometry(width() - 50, 40, 36, 36);
}
