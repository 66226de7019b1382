/*
 * Holds the MQTT broker choice, the chat phrases and the audio bitrate for the rest of the
 * program. The broker list must be set first; initMqttAddr() then picks an index into it and
 * currentMqttAddr() turns that index into an address. A failed login moves the index on, while a
 * successful one saves the address through ConfigFile, where the next initMqttAddr() looks for it.
 * Student and teacher phrase lookups share two helpers that answer an empty string when nothing
 * fits.
 */
#include "core/GlobalDataMgr.h"

#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/DevConfig.h"

#include <QDebug>

namespace {

// Gives the first half of the pair, which is the part commonMsgByKey() matches, so passing the
// result there yields the second half. indexLine must hold a %1 for the index.
QString commonMsgAt(const CommonMsgList &list, int index, const char *emptyLine, const char *indexLine)
{
    if (list.isEmpty()) {
        qCritical("%s", emptyLine);
        return QString();
    }
    if (index < 0 || index >= list.size()) {
        qCritical().noquote() << QStringLiteral("newchat: invalid index: %1").arg(index);
        return QString();
    }
    qInfo().noquote() << QString::fromLatin1(indexLine).arg(index);
    return list.at(index).first;
}

// Searches in list order, so the first of two equal keys wins. An unknown key gives an empty
// string without a log line, just like a phrase whose text is empty.
QString commonMsgByKey(const CommonMsgList &list, const QString &key, const char *emptyLine)
{
    if (list.isEmpty()) {
        qCritical("%s", emptyLine);
        return QString();
    }
    for (const auto &pair : list) {
        if (pair.first == key)
            return pair.second;
    }
    return QString();
}

} // namespace

GlobalDataMgr::GlobalDataMgr()
{
    qInfo("newMqtt:init curMqttIndex -1");
}

void GlobalDataMgr::initMqttAddr()
{
    m_curMqttIndex = selectMqttAddrIndex();
    qInfo("newMqtt:initMqttAddr curMqttIndex:%d", m_curMqttIndex);
}

// The saved value is an address rather than an index, so it is still found after the server
// reorders its list. The answer is 0 even for an empty list, which currentMqttAddr() checks for
// itself.
int GlobalDataMgr::selectMqttAddrIndex()
{
    qInfo("newMqtt:selectMqttAddrIndex");
    const QString last = ConfigFile::getValue(ConfigKeys::kMqttAddr, QString()).toString();
    qInfo("newMqtt:lastOkAddr:%s", qUtf8Printable(last));
    if (last.isEmpty()) {
        qCritical("newMqtt:lastOkAddr is empty, return first one");
        return 0;
    }
    const int index = m_mqttAddrList.indexOf(last);
    if (index >= 0) {
        qInfo("newMqtt:return lastOkAddr index:%d", index);
        return index;
    }
    qCritical("newMqtt:lastOkAddr is not in server list, return first one");
    return 0;
}

QString GlobalDataMgr::currentMqttAddr()
{
    if (apiEnvType() == 0)
        return devMqttBroker();
    if (m_mqttAddrList.isEmpty()) {
        qCritical("newMqtt:mqttAddrList is empty");
        return QString();
    }
    // The index is -1 before initMqttAddr(), and a shorter list set later can leave it past the
    // end, since setMqttAddrList() does not touch it.
    if (m_curMqttIndex < 0 || m_curMqttIndex >= m_mqttAddrList.size()) {
        qCritical("newMqtt:curMqttIndex:%d out of bounds", m_curMqttIndex);
        return QString();
    }
    return m_mqttAddrList.at(m_curMqttIndex);
}

void GlobalDataMgr::onMqttLoginFailed()
{
    qCritical("newMqtt:onMqttLoginFailed, curMqttIndex:%d", m_curMqttIndex);
    // Wraps around: with three brokers index 2 goes to 0, and the initial -1 goes to 0 as well.
    // The check keeps an empty list from causing a remainder by zero.
    if (!m_mqttAddrList.isEmpty())
        m_curMqttIndex = (m_curMqttIndex + 1) % m_mqttAddrList.size();
    qInfo("newMqtt:new curMqttIndex:%d", m_curMqttIndex);
}

void GlobalDataMgr::onMqttLoginOk()
{
    qInfo("newMqtt:onMqttLoginOk");
    // A develop build signs in to its own broker, not one of the list: there is no index to keep.
    if (apiEnvType() == 0)
        return;
    if (m_curMqttIndex >= 0 && m_curMqttIndex < m_mqttAddrList.size())
        ConfigFile::setValue(ConfigKeys::kMqttAddr, m_mqttAddrList.at(m_curMqttIndex));
    else
        qCritical("newMqtt:curMqttIndex:%d out of bounds", m_curMqttIndex);
}

// The index stays as it is, so currentMqttAddr() keeps naming the same broker after a drop.
void GlobalDataMgr::onMqttConnectionLost()
{
    qCritical("newMqtt:onMqttConnectionLost, curMqttIndex:%d", m_curMqttIndex);
}

int GlobalDataMgr::msgForStudentListSize() const
{
    qInfo().noquote() << QStringLiteral("newchat: msgForStudentList size: %1").arg(m_msgForStudentList.size());
    return m_msgForStudentList.size();
}

int GlobalDataMgr::msgForTeacherListSize() const
{
    qInfo().noquote() << QStringLiteral("newchat: msgForTeacherList size: %1").arg(m_msgForTeacherList.size());
    return m_msgForTeacherList.size();
}

QString GlobalDataMgr::getStudentCommonMsg(int index) const
{
    return commonMsgAt(
        m_msgForStudentList, index, "newchat: msgForStudentList is empty.", "newchat: getStudentCommonMsg index: %1");
}

QString GlobalDataMgr::getTeacherCommonMsg(int index) const
{
    return commonMsgAt(
        m_msgForTeacherList, index, "newchat: msgForTeacherList is empty.", "newchat: getTeacherCommonMsg index: %1");
}

QString GlobalDataMgr::studentCommonMsgByKey(const QString &key) const
{
    return commonMsgByKey(m_msgForStudentList, key, "newchat: msgForStudentList is empty.");
}

QString GlobalDataMgr::teacherCommonMsgByKey(const QString &key) const
{
    return commonMsgByKey(m_msgForTeacherList, key, "newchat: msgForTeacherList is empty.");
}

void GlobalDataMgr::setAudioBitrateConfig(int value)
{
    m_audioBitrateConfig = value;
    qInfo().noquote() << QStringLiteral("setAudioBitrateConfig value: %1").arg(value);
}
