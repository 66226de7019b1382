/*
 * Lets the user pick a resolution and sends its profile number to the checked members. The combo's
 * text is looked up in a map and the result is held in m_videoProfile. The send button passes that
 * number to the session once per checked box, so choosing a resolution sends nothing by itself.
 */
#include "classroom/WidgetSetVideoProfile.h"

#include "classroom/ClassSession.h"
#include "widgets/UserCheckBox.h"

#include <QComboBox>
#include <QDebug>
#include <QPushButton>
#include <QVBoxLayout>

WidgetSetVideoProfile::WidgetSetVideoProfile(QWidget *parent)
    : MonitorMemberTab(parent)
{
    setObjectName(QStringLiteral("WidgetSetVideoProfile"));
    // The engines' profile numbers: 320x240, 640x360, 640x480 and 1280x720 at 15 frames a second.
    const QList<QPair<QString, int>> profiles = {
        {QStringLiteral("240P"), 20},
        {QStringLiteral("360P"), 30},
        {QStringLiteral("480P"), 40},
        {QStringLiteral("720P"), 50},
    };
    m_comboDpi = new QComboBox(this);
    m_comboDpi->setObjectName(QStringLiteral("comboBox_dpi"));
    for (const auto &profile : profiles) {
        m_profiles.insert(profile.first, profile.second);
        m_comboDpi->addItem(profile.first);
    }
    // The first entry is selected before the signal is connected, so its number is read here: 240P
    // gives 20.
    m_videoProfile = m_profiles.value(m_comboDpi->currentText());
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->addWidget(m_comboDpi);
    QPushButton *send = addSendButton();
    column->addStretch();
    connect(m_comboDpi, qOverload<int>(&QComboBox::currentIndexChanged), this,
        [this](int index) { on_comboBox_dpi_currentIndexChanged(m_comboDpi->itemText(index)); });
    connect(send, &QPushButton::clicked, this, &WidgetSetVideoProfile::on_btnSendMsg_clicked);
}

void WidgetSetVideoProfile::on_comboBox_dpi_currentIndexChanged(const QString &arg1)
{
    // An unknown or empty text gives 0, the map's default; the combo's own entries are all in the
    // map.
    m_videoProfile = m_profiles.value(arg1);
}

void WidgetSetVideoProfile::on_btnSendMsg_clicked()
{
    qInfo() << "on_btnSendMsg_clicked";
    for (UserCheckBox *box : checkedBoxes()) {
        qInfo("content:%s", qUtf8Printable(QString::number(m_videoProfile)));
        const QString uid = box->getUid();
        m_session->sendVideoProfile(uid, m_videoProfile);
        qInfo("send SetVideoProfileMsg uid:%s, video_profile:%d", qUtf8Printable(uid), m_videoProfile);
    }
}
