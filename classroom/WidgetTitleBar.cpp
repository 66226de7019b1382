/*
 * Replaces the system title bar with a strip whose buttons act on the window passed to the
 * constructor. Button clicks and a double click on the strip end in the handlers here, and
 * maximising by either route goes through toggleMaximized, so the button picture changes in one
 * place. Pictures are set as style sheets that pick a part of one image for each button state.
 * Closing and restoring are also announced by signals for the surrounding code.
 */
#include "classroom/WidgetTitleBar.h"

#include "core/ActionLog.h"
#include "net/ApiHost.h"
#include "ui_WidgetTitleBar.h"
#include "widgets/StyleSheetUtil.h"
#include "widgets/WebPageOpener.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QUrl>
#include <QtDebug>

namespace {

const QString kPictureDir = QStringLiteral(":/image/class/");

WidgetTitleBar::UrlOpener &urlOpener()
{
    // One opener is shared by every title bar in the process, so a test that sets it should pass a
    // null function afterwards to bring back the system browser.
    static WidgetTitleBar::UrlOpener opener;
    return opener;
}

QString sprite(const QString &picture, int offset)
{
    // The offset is the left slice of the border image. For btn_min.png and 20 the result is
    // "url(:/image/class/btn_min.png) 0 0 0 20 repeat".
    return QStringLiteral("url(%1) 0 0 0 %2 repeat").arg(kPictureDir + picture).arg(offset);
}

} // namespace

WidgetTitleBar::WidgetTitleBar(QWidget *window, ClassRole role, bool closeWindow)
    : QWidget(window)
    , ui(std::make_unique<Ui::WidgetTitleBar>())
    , m_window(window)
    , m_closeWindow(closeWindow)
{
    // The click handlers have no connect calls here: the generated setupUi connects slots named
    // on_object_signal by name. Renaming a button in the form, or its slot, would silently cut the
    // two apart.
    ui->setupUi(this);

    const bool student = role == ClassRole::Student;
    auto *logoLayout = new QHBoxLayout(ui->widget_8);
    logoLayout->setContentsMargins(5, 5, 5, 5);
    auto *logo = new QLabel(ui->widget_8);
    logo->setObjectName(QStringLiteral("labelLogo"));
    const QSize logoSize = student ? QSize(110, 30) : QSize(283, 30);
    logo->setFixedSize(logoSize);
    logo->setPixmap(QPixmap(kPictureDir + (student ? QStringLiteral("logo.png") : QStringLiteral("teacher_logo.png")))
                        .scaled(logoSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    logoLayout->addWidget(logo);

    ui->widgetTitleBar->installEventFilter(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    StyleSheetUtil sheet;
    const QString help = student ? QStringLiteral("icon_help.png") : QStringLiteral("helpImgEn.png");
    sheet.setProperty(
        ui->pushButtonHelp, QStringLiteral("QPushButton"), QStringLiteral("border-image"), sprite(help, 0));
    sheet.setProperty(
        ui->pushButtonHelp, QStringLiteral("QPushButton"), QStringLiteral("outline"), QStringLiteral("none"));
    sheet.setProperty(
        ui->pushButtonHelp, QStringLiteral("QPushButton:hover"), QStringLiteral("border-image"), sprite(help, 80));
    setWindowButtonPicture(ui->pushButtonMin, QStringLiteral("btn_min.png"));
    // The window may already be maximised when the strip is created, so the first picture depends
    // on its state; later changes come from toggleMaximized.
    setWindowButtonPicture(ui->pushButtonMax,
        m_window != nullptr && m_window->isMaximized() ? QStringLiteral("btn_remax.png")
                                                       : QStringLiteral("btn_max.png"));
    setWindowButtonPicture(ui->closePushButton, QStringLiteral("btn_close.png"));
}

WidgetTitleBar::~WidgetTitleBar() = default;

void WidgetTitleBar::setUrlOpenerForTesting(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

void WidgetTitleBar::setWindowButtonPicture(QWidget *button, const QString &picture)
{
    StyleSheetUtil sheet;
    sheet.setProperty(button, QStringLiteral("QPushButton"), QStringLiteral("border-image"), sprite(picture, 0));
    sheet.setProperty(button, QStringLiteral("QPushButton"), QStringLiteral("outline"), QStringLiteral("none"));
    sheet.setProperty(button, QStringLiteral("QPushButton:hover"), QStringLiteral("border-image"), sprite(picture, 20));
    sheet.setProperty(
        button, QStringLiteral("QPushButton:pressed"), QStringLiteral("border-image"), sprite(picture, 40));
}

void WidgetTitleBar::on_pushButtonHelp_clicked()
{
    const QString url = getHelpUrl();
    const QUrl address(url);
    // An empty opener tests as false, which selects the system browser. The result decides both
    // the logged code, 1 or 0, and whether the user is told that the page did not open.
    const bool opened = urlOpener() ? urlOpener()(address) : QDesktopServices::openUrl(address);
    qInfo().noquote() << "open help button is code:" << opened << "url:" << url;
    ActionLog::instance()->actionClick(
        QStringLiteral("click_help"), QStringLiteral("{code:%1,url:%2}").arg(opened ? 1 : 0).arg(url));
    if (!opened)
        WebPageOpener::tellNotOpened(url, window());
}

void WidgetTitleBar::on_pushButtonMin_clicked()
{
    if (m_window != nullptr)
        m_window->showMinimized();
}

void WidgetTitleBar::on_pushButtonMax_clicked()
{
    toggleMaximized();
}

void WidgetTitleBar::toggleMaximized()
{
    QString picture;
    // The state is read before the window changes, and the picture shows what the next click will
    // do: after a restore it is btn_max.png, after maximising btn_remax.png. Only the restore
    // emits a signal.
    if (m_window != nullptr && m_window->isMaximized()) {
        picture = QStringLiteral("btn_max.png");
        m_window->showNormal();
        qInfo("signalRestoredWidget");
        emit signal_restored();
    } else {
        picture = QStringLiteral("btn_remax.png");
        if (m_window != nullptr)
            m_window->showMaximized();
    }
    setWindowButtonPicture(ui->pushButtonMax, picture);
}

void WidgetTitleBar::on_closePushButton_clicked()
{
    // The signal follows in either mode, so a listener hears of the click even when the window is
    // left open. The result of close() is not consulted, so the signal does not prove that the
    // window closed.
    if (m_window != nullptr && m_closeWindow)
        m_window->close();
    emit signal_btnClose();
}

bool WidgetTitleBar::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the double click, so the strip does not handle it as well; other
    // events take the normal route.
    if (watched == ui->widgetTitleBar && event->type() == QEvent::MouseButtonDblClick) {
        qInfo() << "event->type() == QEvent::MouseButtonDblClick";
        toggleMaximized();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
