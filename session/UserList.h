// The class roster: the teacher and the students of the running class with their live flags.
#pragma once

#include <QString>
#include <QVector>

#include <optional>

namespace Utility {

// One member of the class; copied in and out of the roster.
struct UserInfo
{
    QString name;
    QString uid;
    QString avatar;
    int type = 0; // 1 student, 2 teacher
    int praiseCount = 0;
    int disabledFunctions = 0; // bits: 1 drawing, 8 audio, 16 video
    QString lastAwardSid;
    QString lastAwardId;
    QString lastAwardTime;
    double penColor = 0.0;
    int paletteType = 1;
    int videoLocalPlayCapability = 1;
    int imProtocolVersion = 2; // 3: the new message protocol
    bool videoReadyForPlaying = false;
    bool inChannel = false;
    bool mutedRemoteAudio = false;
    int awardVersion = 0; // 0: not reported yet

    bool isInChannel() const { return inChannel; }
    bool isMutedRemoteAudio() const { return mutedRemoteAudio; }
    void setImProtocolVersion(int version) { imProtocolVersion = version; }
};

} // namespace Utility

// GUI thread only; lookups hand out copies and compare uids exactly.
class UserList
{
public:
    static constexpr int kTeacherType = 2;
    static constexpr int kStudentType = 1;

    UserList() = default;
    ~UserList();
    UserList(const UserList &) = delete;
    UserList &operator=(const UserList &) = delete;

    void clear();
    void append(const Utility::UserInfo &info) { m_userInfos.append(info); }

    // In any role but student this also makes the teacher the own user.
    void setTeacherIdx(int index);
    void setCurUserIdx(int index) { m_curUserIdx = index; }
    int getTeacherIdx() const { return m_teacherIdx; }
    int getCurUserIdx() const { return m_curUserIdx; }
    int size() const { return m_userInfos.size(); }

    Utility::UserInfo getTeacher() const;
    Utility::UserInfo getCurrentUser() const;
    Utility::UserInfo at(int index) const;
    bool getUserByUid(const QString &uid, Utility::UserInfo &out) const;
    bool getUserByName(const QString &name, Utility::UserInfo &out) const;
    int getUserType(const QString &uid) const;
    bool contains(const QString &uid) const;
    // The member's record, without a log line when there is none (a sender that is no member may repeat itself).
    std::optional<Utility::UserInfo> findMember(const QString &uid) const;
    QVector<Utility::UserInfo> getUserInfos() const { return m_userInfos; }
    bool getIsInChannel(const QString &uid) const;
    bool getVideoReadyForPlaying(const QString &uid) const;

    void setIsInChannel(const QString &uid, bool value);
    void setVideoReadyForPlaying(const QString &uid, bool value);
    void setAwardVersionCapability(const QString &uid, int value);
    void setImProtocolVersion(const QString &uid, int version);
    void setVideoLocalPlayCapability(const QString &uid, int value);
    void setMutedRemoteAudio(const QString &uid, bool value);
    bool fillUserByUid(const Utility::UserInfo &info);
    // Clears (enable) or sets the member's disabled-function bits; nothing for a uid outside the roster.
    void setFunctionBits(const QString &uid, int bits, bool enable);

    void resetAllStudentsInChannelStatus();
    void resetAllStudentsVideoReadyStatus();
    bool allInChannelSupportNewProtocol() const;
    bool hasOldAwardVersionStudent() const;
    bool allStudentsReportedAwardVersion() const;
    bool isAllStudentsCanPlayLocalVideo() const;
    bool isAllStudentsReadyForPlaying() const;

private:
    int indexOf(const QString &uid) const;
    // The member of uid after the setter's found line; null after its not-found line.
    Utility::UserInfo *memberOf(const QString &uid, const QString &foundLine, const QString &notFoundLine);

    QVector<Utility::UserInfo> m_userInfos;
    int m_teacherIdx = -1;
    int m_curUserIdx = -1;
};
