// The student's new-version prompt: remind me next time, or update now with the full installer.
#pragma once

#include "upgrade/HomeWindowAccess.h"
#include "upgrade/UpgradeInfoEntity.h"

#include <QWidget>

#include <memory>

namespace Ui {
class QPeltoUpdateWidget;
}

class QPeltoUpdateWidget : public QWidget
{
    Q_OBJECT
public:
    // home: the main window whose shade the prompt hides when it goes.
    explicit QPeltoUpdateWidget(HomeWindowAccess home, QWidget *parent = nullptr);
    ~QPeltoUpdateWidget() override;

    void setUpgradeInfo(const UpgradeInfoEntity &info);
    void setVersion(const QString &version);
    void setUpdateLog(const QString &text);

    const UpgradeInfoEntity &upgradeInfo() const { return m_info; }
    QString version() const { return m_version; }
    QString updateLog() const { return m_updateLog; }

signals:
    // The main window listens to it; nothing here emits it.
    void SendClickedBtnsMessage(int index);
    void SendClickedBtnsMessage();

public slots:
    void onButtonClose();
    void onButtonNextTip();
    void onButtonNowUpdate();

private:
    void initialize();
    // The overlay stays while the settings panel is on it.
    void hideShadeUnlessSettingsShow();

    std::unique_ptr<Ui::QPeltoUpdateWidget> ui;
    HomeWindowAccess m_home;
    UpgradeInfoEntity m_info;
    QString m_version;
    QString m_updateLog;
};
