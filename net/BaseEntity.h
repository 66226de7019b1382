// The REST answer envelope: the failure record every failure slot receives, and the JSON value readers.
#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QString>

// Code and message of a failed REST call. Codes besides the server's own: 5000 an empty answer, 0 an
// answer that is not JSON or has no "errorCode", a Qt network error negated (message "failed"), 4 a
// time-out (message "failed").
class BaseEntity
{
public:
    BaseEntity() = default;
    BaseEntity(int code, const QString &message)
        : errorCode(code)
        , errorMsg(message)
    { }

    bool isEmpty() const { return errorCode == 0 && errorMsg.isEmpty(); }
    QString toString() const;

    bool operator==(const BaseEntity &other) const
    {
        return errorCode == other.errorCode && errorMsg == other.errorMsg;
    }

    int errorCode = 0;
    QString errorMsg;
};

Q_DECLARE_METATYPE(BaseEntity)

char *toString(const BaseEntity &entity);

// Reads "errorCode" and "errorMsg" of an answer text; false (record untouched) when it is not JSON.
bool parseBaseEntity(const QString &json, BaseEntity &entity);

// Readers of one JSON value into a target. An absent value (Undefined) leaves the target as it is;
// null and other kinds give 0, 0.0, an empty text or false.
// int: a whole number within int range, or a text holding a whole decimal number.
void fromJsonInt(const QJsonValue &value, int &target);
void fromJsonDouble(const QJsonValue &value, double &target);
// text: a text as it is, a number as its whole-number text ("0" for a number with a fraction).
void fromJsonString(const QJsonValue &value, QString &target);
// bool: only a JSON boolean counts (the text "true" and the number 1 give false).
void fromJsonBool(const QJsonValue &value, bool &target);
