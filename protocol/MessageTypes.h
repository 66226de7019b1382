// The numbers of the classroom messages, the envelope's "type": one table for every folder that names a message,
// so that naming one needs neither the dispatcher nor its payload records.
#pragma once

#include <QObject>

namespace MessageType {
Q_NAMESPACE

// The names are the keys of the action log's entries: "im_send_" and the part before the first '_'.
enum Number : int
{
    Null = 0,
    Text = 1,
    Picture = 2,
    Chat = 3,
    ApplyForEnter = 101,
    InviteEnter = 102,
    EnterClass = 103,
    ExitClass = 104,
    SwitchClassAsk = 105,
    SwitchClassConFirm = 106,
    JoinChannel = 111,
    LeaveChannel = 112,
    UserJoin = 113,
    PlayVoice = 108,
    VideoBigShow = 109,
    KickOutClass = 130,
    RefreshDayList = 201,
    WBDraw = 300,
    WBPage = 301,
    WBDraw_OLD = 302,
    WBErasure = 303,
    WBText = 304,
    WBDraw_New = 305,
    WBUndo = 306,
    ShareingDesktop = 401,
    FunctionControl = 402,
    Encourage = 403,
    HighlightPerson = 404,
    Prize = 405,
    ClassMode = 410,
    EnlargeVideo = 411,
    VideoControl = 501,
    SendSysMsg = 601,
    RefreshApp = 602,
    RequestDeivceInfo = 603,
    ResponseDeviceInfo = 604,
    SwitchDevice = 605,
    SetVideoProfile = 606,
    HelpdeskTeacher = 610,
    DeviceDetet = 612,
    ConfigHeartBeat = 630,
    TeacherTruant = 631,
    Vistrel_Helpdesk = 677,
    SdkSwitchCmd = 682,
    SdkSwitchReply = 683,
    UserVideoMuted = 684,
    SwitchMaterial = 685,
    WebPageTrigger = 702,
};
Q_ENUM_NS(Number)

} // namespace MessageType
