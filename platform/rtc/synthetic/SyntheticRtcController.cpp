/*
 * Holds the process-wide starting values for new engines and reads scripted members from JSON.
 * loadScenarioFromEnvironment() takes the paths from the environment and has Scenario::loadFile()
 * parse the file, which checks each member through readUser() and its field helpers. Parsing works
 * on local objects, so a rejected file changes nothing. One mutex guards the stored values, and
 * defaults() hands out copies.
 */
#include "platform/rtc/synthetic/SyntheticRtcController.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

#include <mutex>

namespace synthrtc {

namespace {

// Created on first use, so it is ready even for a caller that runs during static initialization.
std::mutex &defaultsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Returns a reference to the shared object itself, so callers hold defaultsMutex() for as long as
// they use it.
Defaults &storedDefaults()
{
    static Defaults stored;
    return stored;
}

// A scenario file is small; anything bigger is not one.
constexpr qint64 kMaxScenarioBytes = 1024 * 1024;

// A missing key succeeds and leaves out untouched, which keeps the default of RemoteUser. An
// explicit null is not missing and fails the number check.
bool readInt(const QJsonObject &object, const char *key, int minimum, int maximum, int &out, std::string *error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return true;
    if (!value.isDouble() || value.toDouble() < minimum || value.toDouble() > maximum) {
        if (error != nullptr)
            *error = std::string("field \"") + key + "\" is not a number in range";
        return false;
    }
    out = value.toInt();
    return true;
}

bool readBool(const QJsonObject &object, const char *key, bool &out, std::string *error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return true;
    if (!value.isBool()) {
        if (error != nullptr)
            *error = std::string("field \"") + key + "\" is not true or false";
        return false;
    }
    out = value.toBool();
    return true;
}

bool readUser(const QJsonValue &value, RemoteUser &user, std::string *error)
{
    if (!value.isObject()) {
        if (error != nullptr)
            *error = "a member is not an object";
        return false;
    }
    const QJsonObject object = value.toObject();
    const QJsonValue uid = object.value(QLatin1String("uid"));
    // Ids arrive as numbers or as decimal texts, as the API's own records carry them.
    bool ok = false;
    qulonglong number = 0;
    if (uid.isString()) {
        number = uid.toString().toULongLong(&ok);
    } else if (uid.isDouble() && uid.toDouble() >= 1 && uid.toDouble() <= 4294967295.0) {
        number = qulonglong(uid.toDouble());
        ok = true;
    }
    // The text "4294967296" converts without trouble but does not fit 32 bits, so the range is
    // checked again here. Zero is refused because it stands for the own user elsewhere.
    if (!ok || number == 0 || number > 0xFFFFFFFFull) {
        if (error != nullptr)
            *error = "a member has no valid \"uid\"";
        return false;
    }
    user.uid = uint32_t(number);
    user.name = object.value(QLatin1String("name")).toString().toStdString();
    int strideY = 0;
    // The chain stops at the first bad field, so error names that one. The delays accept no
    // negative number; their -1 defaults apply only when the key is left out.
    const bool fields = readBool(object, "video", user.video, error) && readBool(object, "audio", user.audio, error)
        && readInt(object, "width", 2, 3840, user.width, error)
        && readInt(object, "height", 2, 2160, user.height, error) && readInt(object, "fps", 1, 60, user.fps, error)
        && readInt(object, "volume", 0, 255, user.volume, error) && readInt(object, "strideY", 0, 8192, strideY, error)
        && readInt(object, "joinDelayMs", 0, 3600000, user.joinDelayMs, error)
        && readInt(object, "leaveAfterMs", 0, 3600000 * 24, user.leaveAfterMs, error);
    if (!fields)
        return false;
    // Checked after the width is known: with width 320, a stride of 300 fails and 352 passes,
    // while 0 means the width itself.
    if (strideY != 0 && strideY < user.width) {
        if (error != nullptr)
            *error = "a member's \"strideY\" is below its width";
        return false;
    }
    user.strideY = strideY;
    return true;
}

} // namespace

// An exact entry wins even when its list is empty, so a channel can opt out of "*". The pointer
// leads into the map and is valid only while that entry exists.
const std::vector<RemoteUser> *Scenario::usersFor(const std::string &channel) const
{
    auto it = channels.find(channel);
    if (it == channels.end())
        it = channels.find("*");
    return it == channels.end() ? nullptr : &it->second;
}

bool Scenario::loadFile(const std::string &path, Scenario &out, std::string *error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error != nullptr)
            *error = "cannot open the file";
        return false;
    }
    // Tested before readAll() so that a huge file is never loaded into memory.
    if (file.size() > kMaxScenarioBytes) {
        if (error != nullptr)
            *error = "the file is too big";
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        if (error != nullptr)
            *error = "not a JSON object";
        return false;
    }
    const QJsonValue channels = document.object().value(QLatin1String("channels"));
    if (!channels.isObject()) {
        if (error != nullptr)
            *error = "no \"channels\" object";
        return false;
    }
    Scenario read;
    const QJsonObject channelObject = channels.toObject();
    for (auto it = channelObject.begin(); it != channelObject.end(); ++it) {
        if (!it.value().isArray()) {
            if (error != nullptr)
                *error = "a channel's members are not a list";
            return false;
        }
        std::vector<RemoteUser> users;
        for (const QJsonValue &member : it.value().toArray()) {
            RemoteUser user;
            // One bad member rejects the whole file rather than giving a partly filled channel.
            if (!readUser(member, user, error))
                return false;
            users.push_back(user);
        }
        read.channels[it.key().toStdString()] = users;
    }
    out = read;
    return true;
}

// The copy is made while the lock is held; later changes do not reach it, though the clock pointer
// still shares its clock.
Defaults defaults()
{
    std::lock_guard<std::mutex> guard(defaultsMutex());
    return storedDefaults();
}

void setDefaults(const Defaults &defaults)
{
    std::lock_guard<std::mutex> guard(defaultsMutex());
    storedDefaults() = defaults;
}

void loadScenarioFromEnvironment()
{
    const QByteArray meeting = qgetenv("PELTO_RTC_MEETING");
    // Stored before the scenario is tried, so the meeting folder stays set even when the scenario
    // is missing or rejected.
    if (!meeting.isEmpty()) {
        std::lock_guard<std::mutex> guard(defaultsMutex());
        storedDefaults().meetingFolder = meeting.toStdString();
    }
    const QByteArray path = qgetenv("PELTO_RTC_SCENARIO");
    if (path.isEmpty())
        return;
    Scenario scenario;
    std::string error;
    if (!Scenario::loadFile(path.toStdString(), scenario, &error)) {
        qWarning("synthetic RTC: scenario %s not used: %s", path.constData(), error.c_str());
        return;
    }
    // Locked only after the file has been read, so disk access does not hold up defaults(). The
    // other fields keep their values.
    std::lock_guard<std::mutex> guard(defaultsMutex());
    storedDefaults().scenario = scenario;
}

} // namespace synthrtc
