// Program-wide state shared by several windows: MQTT brokers, signalling kind, common chat phrases,
// audio bitrate.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

using CommonMsgList = QList<QPair<QString, QString>>;

// GUI thread only; emits nothing, callers read and write directly.
class GlobalDataMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(GlobalDataMgr)

public:
    // The brokers of the login answer; the login windows then call initMqttAddr().
    void setMqttAddrList(const QStringList &list) { m_mqttAddrList = list; }
    QStringList mqttAddrList() const { return m_mqttAddrList; }
    int curMqttIndex() const { return m_curMqttIndex; }

    // Starts from the broker that last accepted a login, when the server still lists it.
    void initMqttAddr();
    int selectMqttAddrIndex();
    QString currentMqttAddr();
    void onMqttLoginFailed();
    void onMqttLoginOk();
    void onMqttConnectionLost();

    void setMsgForStudentList(const CommonMsgList &list) { m_msgForStudentList = list; }
    void setMsgForTeacherList(const CommonMsgList &list) { m_msgForTeacherList = list; }
    CommonMsgList msgForStudentList() const { return m_msgForStudentList; }
    CommonMsgList msgForTeacherList() const { return m_msgForTeacherList; }
    int msgForStudentListSize() const;
    int msgForTeacherListSize() const;
    QString getStudentCommonMsg(int index) const;
    QString getTeacherCommonMsg(int index) const;
    QString studentCommonMsgByKey(const QString &key) const;
    QString teacherCommonMsgByKey(const QString &key) const;

    void setAudioBitrateConfig(int value);
    int audioBitrateConfig() const { return m_audioBitrateConfig; }

    // 1 = Agora: the message protocol sends over Agora RTM only then.
    void setSdkType(int type) { m_sdkType = type; }
    int sdkType() const { return m_sdkType; }
    void setSdkParam(const QString &param) { m_sdkParam = param; }
    QString sdkParam() const { return m_sdkParam; }

private:
    GlobalDataMgr();

    QStringList m_mqttAddrList;
    int m_curMqttIndex = -1;
    CommonMsgList m_msgForStudentList;
    CommonMsgList m_msgForTeacherList;
    int m_audioBitrateConfig = 1;
    int m_sdkType = 1;
    QString m_sdkParam;
};
