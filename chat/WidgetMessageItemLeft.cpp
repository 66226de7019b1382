/*
 * Turns one received message into a row: text goes through the base's setText, a picture through
 * its setPicture as a download, and name, head and time are filled in after either. An unknown
 * type returns before a label is touched. A refused picture address doesn't stop the row, which
 * still gets its name, head and time.
 */
#include "chat/WidgetMessageItemLeft.h"

#include "core/LogMask.h"
#include "core/TextCut.h"
#include "net/Downloads.h"
#include "protocol/MessageTypes.h"

#include "ui_WidgetMessageItemLeft.h"

#include <QDebug>

namespace {

// A picture from another member is fetched from the web only: any other address could make the row show a
// file of this computer.
bool isWebUrl(const QString &url)
{
    return url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

} // namespace

WidgetMessageItemLeft::WidgetMessageItemLeft(QWidget *parent)
    : WidgetMessageItemBase(parent)
    , ui(std::make_unique<Ui::WidgetMessageItemLeft>())
{
    ui->setupUi(this);
}

WidgetMessageItemLeft::~WidgetMessageItemLeft() = default;

void WidgetMessageItemLeft::bindData(const QString &content, int type, const QString &headUrl, const QString &name)
{
    if (type == MessageType::Text) {
        setText(content, ui->labelMessage, this, ui->labelName->height());
    } else if (type == MessageType::Picture) {
        // Must come before setPicture, because the base's success slot clears this pixmap again.
        // With a refused address it simply stays.
        ui->labelMessage->setPixmap(QPixmap(QStringLiteral(":/image/class/defaultImage.png")));
        if (isWebUrl(content)) {
            setPicture(content, ui->labelMessage, this);
            m_localPicturePath = localImagePathForUrl(content);
            qDebug().noquote() << QStringLiteral("showImageFile:") + m_localPicturePath;
        } else {
            qWarning().noquote() << QStringLiteral("newchat: picture address refused: ")
                    + maskSecrets(leftWhole(content, 200));
        }
    } else {
        qDebug("bindData:not recognized message type");
        return;
    }
    setName(name, ui->labelName);
    setHead(headUrl, ui->labelHead);
    setTime(ui->labelTime);
}
