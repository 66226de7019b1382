// What a login answer and the stored login record are read with: the object of the text and its
// loosely typed fields, and the broker list a login answer carries for the messaging client.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace LoginJson {

// The text as one JSON object; false, with a critical log of the masked text, for anything else.
bool parseObject(const QString &json, QJsonObject &object);
// A string, or a number written in decimal; an absent or other value leaves the field.
void readText(const QJsonObject &object, const char *key, QString &field);
// A number, or a string holding a whole number; an absent or other value leaves the field.
void readInt(const QJsonObject &object, const char *key, int &field);

} // namespace LoginJson

struct LoginAnswer
{
    int errorCode = 0;
    QString errorMsg;
    QStringList mqttList; // "data"/"mqtt_list"
};

// Reads an answer already parsed into its object.
LoginAnswer loginAnswerOf(const QJsonObject &object);
bool parseLoginAnswer(const QString &json, LoginAnswer &answer);
