/*
 * Lets the user choose a real-time engine and announces the choice through signals; the switch
 * itself is left to whoever is connected to them. One table of names and kind numbers feeds the
 * combo and the lookups in both directions, so they cannot disagree. The text box below is a log
 * that the button handler and outside callers both write to through appendLog.
 */
#include "classroom/WidgetSwitchSDKMsg.h"
#include "rtc/ISDKEngine.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The engines the tab offers, in the list's order, with the kind number the switch command carries.
struct SdkKind
{
    const char *name;
    int kind;
};

// The first row is also the tab's initial choice, since a combo selects its first item. A row
// added here appears in the combo, but on_btnSwitch_clicked also lists the kinds it accepts and
// would need the new one.
constexpr SdkKind kSdkKinds[]
    = {{"agora", AVSDK::kAgoraKind}, {"agora_lbdc", AVSDK::kAgoraSecondProfileKind}, {"tencent", AVSDK::kTencentKind}};

} // namespace

WidgetSwitchSDKMsg::WidgetSwitchSDKMsg(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetSwitchSDKMsg"));
    m_comboSdk = new QComboBox(this);
    m_comboSdk->setObjectName(QStringLiteral("comboBox_sdk"));
    m_comboSdk->addItems(sdkNames());
    m_btnSwitch = new QPushButton(tr("Switch members"), this);
    m_btnSwitch->setObjectName(QStringLiteral("btnSwitch"));
    m_textLog = new QTextEdit(this);
    m_textLog->setObjectName(QStringLiteral("textLog"));
    m_textLog->setReadOnly(true);
    // The name is the form's own; the button clears the log.
    m_pushButton = new QPushButton(tr("Clear log"), this);
    m_pushButton->setObjectName(QStringLiteral("pushButton"));

    auto *column = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(m_comboSdk);
    row->addWidget(m_btnSwitch);
    row->addStretch();
    row->addWidget(m_pushButton);
    column->addLayout(row);
    column->addWidget(m_textLog);

    connect(m_btnSwitch, &QPushButton::clicked, this, &WidgetSwitchSDKMsg::on_btnSwitch_clicked);
    connect(m_pushButton, &QPushButton::clicked, this, &WidgetSwitchSDKMsg::on_pushButton_clicked);
}

QStringList WidgetSwitchSDKMsg::sdkNames()
{
    QStringList names;
    for (const SdkKind &sdk : kSdkKinds)
        names.append(QLatin1String(sdk.name));
    return names;
}

int WidgetSwitchSDKMsg::sdkKindOf(const QString &name)
{
    // The match is exact and case-sensitive: "agora_lbdc" does not match the "agora" row, and
    // "Agora" falls through to 0.
    for (const SdkKind &sdk : kSdkKinds) {
        if (name == QLatin1String(sdk.name))
            return sdk.kind;
    }
    return 0;
}

QString WidgetSwitchSDKMsg::sdkNameOf(int kind)
{
    for (const SdkKind &sdk : kSdkKinds) {
        if (kind == sdk.kind)
            return QLatin1String(sdk.name);
    }
    return QString();
}

void WidgetSwitchSDKMsg::appendLog(const QString &text)
{
    // Every append starts a new paragraph, so logText returns the rulers and the time along with
    // the text.
    m_textLog->append(QStringLiteral("---"));
    m_textLog->append(QDateTime::currentDateTime().toString());
    m_textLog->append(QStringLiteral("---"));
    m_textLog->append(text);
    m_textLog->append(QStringLiteral("\n"));
}

QString WidgetSwitchSDKMsg::logText() const
{
    return m_textLog->toPlainText();
}

void WidgetSwitchSDKMsg::on_btnSwitch_clicked()
{
    const QString name = m_comboSdk->currentText();
    const int kind = sdkKindOf(name);
    // The name goes out for whatever is selected, before the kind is checked; the member signal
    // and the log entry follow only for a known kind. An unknown name has kind 0 and stops after
    // this signal.
    emit signalOnSwitchRemoteTo(name);
    if (kind == AVSDK::kAgoraKind || kind == AVSDK::kAgoraSecondProfileKind || kind == AVSDK::kTencentKind) {
        emit signal_switchMembersTo(kind);
        appendLog(QStringLiteral("switch members to ") + name);
    }
}

void WidgetSwitchSDKMsg::on_pushButton_clicked()
{
    m_textLog->clear();
}
