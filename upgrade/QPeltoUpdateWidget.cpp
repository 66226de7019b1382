/*
 * Shows the upgrade prompt: a frameless window with the version, the update notes and three
 * buttons. The setters fill it, and the stored upgrade info is handed to UpgradeMgr only when the
 * user chooses to update now. Every button hides the prompt; the home window's shade goes with it,
 * except that closing or postponing leaves it up while the settings panel is visible.
 */
#include "upgrade/QPeltoUpdateWidget.h"

#include "ui_QPeltoUpdateWidget.h"
#include "upgrade/UpgradeMgr.h"
#include "widgets/StyleSheetHelper.h"

#include <QPushButton>

namespace {

// The text a prompt shows before it is given the server's notes.
QString defaultUpdateLog()
{
    return QString::fromLocal8Bit("1. 暂无更新信息;------------------------------\n"
                                  "2. 其他-------------------------------------");
}

} // namespace

QPeltoUpdateWidget::QPeltoUpdateWidget(HomeWindowAccess home, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::QPeltoUpdateWidget>())
    , m_home(std::move(home))
    , m_version(QStringLiteral("1.3.3.1"))
    , m_updateLog(defaultUpdateLog())
{
    // Creates the child widgets, so it has to precede initialize() and the connections, which use
    // them.
    ui->setupUi(this);
    setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/upgrade.qss")));
    initialize();
    connect(ui->closeButton, &QPushButton::pressed, this, &QPeltoUpdateWidget::onButtonClose);
    connect(ui->nextTipButton, &QPushButton::pressed, this, &QPeltoUpdateWidget::onButtonNextTip);
    connect(ui->nowUpdateButton, &QPushButton::pressed, this, &QPeltoUpdateWidget::onButtonNowUpdate);
}

QPeltoUpdateWidget::~QPeltoUpdateWidget() = default;

void QPeltoUpdateWidget::initialize()
{
    // Changing window flags hides a visible widget, so this belongs before the first show.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->updateInforTextEdit->setReadOnly(true);
    ui->updateInforTextEdit->setText(m_updateLog);
    ui->versionInforLabel->setText(QString::fromUtf8("版本号") + m_version);
}

// Changes nothing on screen; the visible version and notes come from setVersion() and
// setUpdateLog().
void QPeltoUpdateWidget::setUpgradeInfo(const UpgradeInfoEntity &info)
{
    m_info = info;
}

void QPeltoUpdateWidget::setVersion(const QString &version)
{
    m_version = version;
    ui->versionInforLabel->setText(QString::fromUtf8("版本号 V") + version);
}

void QPeltoUpdateWidget::setUpdateLog(const QString &text)
{
    m_updateLog = text;
    ui->updateInforTextEdit->setText(text);
}

void QPeltoUpdateWidget::hideShadeUnlessSettingsShow()
{
    QWidget *shade = m_home.currentShade();
    if (!shade)
        return;
    // A visible settings panel still needs the shade behind it.
    QWidget *panel = m_home.currentSettingPanel();
    if (panel && panel->isVisible())
        return;
    shade->hide();
}

void QPeltoUpdateWidget::onButtonClose()
{
    hideShadeUnlessSettingsShow();
    hide();
}

void QPeltoUpdateWidget::onButtonNextTip()
{
    hideShadeUnlessSettingsShow();
    hide();
}

void QPeltoUpdateWidget::onButtonNowUpdate()
{
    UpgradeMgr::instance()->upgrade(m_info);
    // Hidden here without regard to the settings panel, unlike for the other two buttons.
    if (QWidget *shade = m_home.currentShade())
        shade->hide();
    hide();
}
