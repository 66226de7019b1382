#include "login/baseloginwidget.h"

#include "core/ConfigFile.h"

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>

baseloginwidget::baseloginwidget(QWidget *parent)
    : QWidget(parent)
{
}

void baseloginwidget::initWidget()
{
    setWindowTitle(QStringLiteral("pelto"));
    resize(960, 600);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(tr("Login"), this);
    title->setObjectName(QStringLiteral("labelTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
}

void baseloginwidget::setShouldAutoLogin(bool value)
{
    qInfo("autologin：setShouldAutoLogin value:%d", value ? 1 : 0);
    m_shouldAutoLogin = value;
}

void baseloginwidget::readLoginInfo()
{
    m_loginRecord = ConfigFile::getValue(ConfigKeys::kLoginUser, QString(), ConfigKeys::kGroupLogin).toString();
}
