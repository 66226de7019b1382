/*
 * Fills the labels that a row's subclass hands in and fits the row's height to them. setPicture
 * remembers the address and label of the picture and routes the label's events to the row. For a
 * downloaded picture it also connects the holder's signals to the slots here, and success replaces
 * the address with the local file. eventFilter then opens whatever m_picturePath holds at the
 * moment of the double click. One path and one label are kept, so a second setPicture takes the
 * place of the first.
 */
#include "chat/WidgetMessageItemBase.h"

#include "chat/ShowChatImage.h"
#include "core/LogMask.h"
#include "core/TimeUtil.h"
#include "widgets/NetworkImageReplyHolder.h"
#include "widgets/StyleSheetUtil.h"

#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QLabel>

namespace {

constexpr int kPictureWidth = 80;
constexpr int kPictureHeight = 88;
constexpr int kPictureRowHeight = 120;
constexpr int kRowPadding = 32;

} // namespace

WidgetMessageItemBase::WidgetMessageItemBase(QWidget *parent)
    : QWidget(parent)
{ }

WidgetMessageItemBase::~WidgetMessageItemBase() = default;

void WidgetMessageItemBase::setHead(const QString &url, QLabel *label)
{
    qInfo().noquote() << QStringLiteral("setHead:") + maskSecrets(url);
    // An empty URL leaves the label as it was, so a head set in the form stays.
    if (url.isEmpty() || !label)
        return;
    NetworkImageReplyHolder::downloadImage(
        this, url, label, QStringLiteral("QLabel"), false, true, QString(), QString());
}

void WidgetMessageItemBase::setPicture(const QString &url, QLabel *label, QWidget *row, bool pickedByUser)
{
    if (url.isEmpty() || !label)
        return;
    m_picturePath = url;
    m_pictureLabel = label;
    // The filter is row, not this, so the double click reaches eventFilter below only when row is
    // this object or passes the event on.
    label->installEventFilter(row);
    label->setFixedSize(kPictureWidth, kPictureHeight);
    if (pickedByUser) {
        // The user's own file, shown from where it lies; a value from others goes through the checks below.
        setLabelImageStyle(label, QStringLiteral("QLabel"), url, true, false, false);
        row->setFixedHeight(kPictureRowHeight);
        return;
    }
    m_pictureHolder = NetworkImageReplyHolder::downloadImage(
        this, url, label, QStringLiteral("QLabel"), true, false, QString(), QString());
    if (m_pictureHolder) {
        connect(m_pictureHolder, &NetworkImageReplyHolder::signal_onStart, this,
            &WidgetMessageItemBase::slot_onStart_getChatPicFilePath);
        connect(m_pictureHolder, &NetworkImageReplyHolder::signal_onSuccess, this,
            &WidgetMessageItemBase::slot_onSuccess_getChatPicFilePath);
        connect(m_pictureHolder, &NetworkImageReplyHolder::signal_onFailure, this,
            &WidgetMessageItemBase::slot_onFailure_getChatPicFilePath);
        connect(m_pictureHolder, &NetworkImageReplyHolder::signal_onFinish, this,
            &WidgetMessageItemBase::slot_onFinish_getChatPicFilePath);
    }
    row->setFixedHeight(kPictureRowHeight);
}

void WidgetMessageItemBase::setText(const QString &text, QLabel *label, QWidget *row, int extraHeight)
{
    const int maxWidth = label->maximumWidth();
    const int minWidth = label->minimumWidth();
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    // For a label limited to 30 and 184, an advance of 100 gives 100 * 1.5 + 5 = 155, which is
    // taken as it is. An advance of 120 gives 185 and is capped at 184, and an empty text gives 5
    // and is raised to 30.
    const int wanted = int(label->fontMetrics().horizontalAdvance(text) * 1.5 + 5);
    label->setMinimumWidth(wanted >= maxWidth ? maxWidth : qMax(wanted, minWidth));
    // The label must be resized before its height is read. A label height of 40 with an extra
    // height of 20 makes a row of 40 + 20 + 32 = 92.
    label->adjustSize();
    row->setFixedHeight(label->height() + extraHeight + kRowPadding);
}

void WidgetMessageItemBase::setTime(QLabel *label)
{
    label->setText(formatDateTime(QDateTime::currentDateTime(), QStringLiteral("hh:mm")));
}

void WidgetMessageItemBase::setName(const QString &name, QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(name);
}

void WidgetMessageItemBase::slot_onStart_getChatPicFilePath() { }

void WidgetMessageItemBase::slot_onSuccess_getChatPicFilePath(QString filePath)
{
    // Drops a pixmap set earlier, such as the default image a received row shows while it waits.
    if (m_pictureLabel)
        m_pictureLabel->setPixmap(QPixmap());
    m_picturePath = filePath;
    qInfo().noquote() << QStringLiteral("slot_onSuccess_getChatPicFilePath filePath:") + filePath;
}

void WidgetMessageItemBase::slot_onFailure_getChatPicFilePath() { }

void WidgetMessageItemBase::slot_onFinish_getChatPicFilePath() { }

bool WidgetMessageItemBase::eventFilter(QObject *watched, QEvent *event)
{
    if (m_pictureLabel && watched == m_pictureLabel && event->type() == QEvent::MouseButtonDblClick) {
        qInfo().noquote() << QStringLiteral("showBigImage:") + maskSecrets(m_picturePath);
        if (!m_picturePath.isEmpty()) {
            ShowChatImage::instance()->showImage(m_picturePath);
            // The event ends here once the picture is opened; without a path it takes QWidget's
            // usual way.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
