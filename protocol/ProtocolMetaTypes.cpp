/*
 * Gives Qt's meta-type system a run-time name and id for the message records, so that their values
 * can be stored and copied without compile-time knowledge of the type. A queued signal needs this
 * because its arguments are copied into an event and delivered later, often in another thread.
 * Each record header is included because registration needs the complete type.
 */
#include "protocol/ProtocolMetaTypes.h"

#include "protocol/ChatMessage.h"
#include "protocol/ClassCancelHint.h"
#include "protocol/ClassClickElement.h"
#include "protocol/ClassDurationHeartbeat.h"
#include "protocol/ClassKickOut.h"
#include "protocol/ClassMaterialSwitch.h"
#include "protocol/ClassModelControl.h"
#include "protocol/DeviceDetectResult.h"
#include "protocol/DrawUnitData.h"
#include "protocol/DrawUnitEntity.h"
#include "protocol/EncourageMessage.h"
#include "protocol/EnlargeVideoPerson.h"
#include "protocol/ErasureData.h"
#include "protocol/FunctionControl.h"
#include "protocol/HelpdeskTeacherEntiry.h"
#include "protocol/HighlightPerson.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/ImageMessage.h"
#include "protocol/JoinChannelEntity.h"
#include "protocol/PrizeModelAwardControl.h"
#include "protocol/ProtocolEnterOrLeaveClass.h"
#include "protocol/ProtocolSdkSwitchCmd.h"
#include "protocol/ProtocolSdkSwitchReply.h"
#include "protocol/ProtocolUserVideoMuted.h"
#include "protocol/ProtocolVideoControl.h"
#include "protocol/RefreshApp.h"
#include "protocol/RequestDeivceInfo.h"
#include "protocol/ResponseDeviceInfo.h"
#include "protocol/SendSysMsg.h"
#include "protocol/SetVideoProfileMsg.h"
#include "protocol/SharingDesktop.h"
#include "protocol/SwitchDevice.h"
#include "protocol/TextMessage.h"
#include "protocol/TurnToPageData.h"
#include "protocol/UndoDrawData.h"
#include "protocol/VistrelHelpdeskEntity.h"
#include "protocol/WBTextData.h"

#include <QMetaType>

// Has to run before the first connection or lookup that finds one of these types by name. The
// order of the lines does not matter, and a repeated call is harmless, since registering the same
// type under the same name again yields the same id.
void registerProtocolMetaTypes()
{
    // The text is the name Qt searches for, so it has to match the type as written in signal
    // signatures.
    qRegisterMetaType<ImMsgInfo>("ImMsgInfo");
    qRegisterMetaType<TextMessage>("TextMessage");
    qRegisterMetaType<ImageMessage>("ImageMessage");
    qRegisterMetaType<ChatMessage>("ChatMessage");
    qRegisterMetaType<ProtocolEnterOrLeaveClass>("ProtocolEnterOrLeaveClass");
    qRegisterMetaType<JoinChannelEntity>("JoinChannelEntity");
    qRegisterMetaType<ClassKickOut>("ClassKickOut");
    qRegisterMetaType<DrawUnitData>("DrawUnitData");
    qRegisterMetaType<TurnToPageData>("TurnToPageData");
    qRegisterMetaType<ErasureData>("ErasureData");
    qRegisterMetaType<WBTextData>("WBTextData");
    qRegisterMetaType<DrawUnitEntity>("DrawUnitEntity");
    qRegisterMetaType<UndoDrawData>("UndoDrawData");
    qRegisterMetaType<SharingDesktop>("SharingDesktop");
    qRegisterMetaType<FunctionControl>("FunctionControl");
    qRegisterMetaType<EncourageMessage>("EncourageMessage");
    qRegisterMetaType<HighlightPerson>("HighlightPerson");
    qRegisterMetaType<PrizeModelAwardControl>("PrizeModelAwardControl");
    qRegisterMetaType<ClassModelControl>("ClassModelControl");
    qRegisterMetaType<EnlargeVideoPerson>("EnlargeVideoPerson");
    qRegisterMetaType<ProtocolVideoControl>("ProtocolVideoControl");
    qRegisterMetaType<SendSysMsg>("SendSysMsg");
    qRegisterMetaType<RefreshApp>("RefreshApp");
    // Name lookup is exact, so this text follows the spelling of the struct letter by letter;
    // renaming the struct means changing both.
    qRegisterMetaType<RequestDeivceInfo>("RequestDeivceInfo");
    // Its DeviceItem entries need no line of their own here, as they are copied inside this
    // record's vectors.
    qRegisterMetaType<ResponseDeviceInfo>("ResponseDeviceInfo");
    qRegisterMetaType<SwitchDevice>("SwitchDevice");
    qRegisterMetaType<SetVideoProfileMsg>("SetVideoProfileMsg");
    qRegisterMetaType<HelpdeskTeacherEntiry>("HelpdeskTeacherEntiry");
    qRegisterMetaType<DeviceDetectResult>("DeviceDetectResult");
    qRegisterMetaType<ClassDurationHeartbeat>("ClassDurationHeartbeat");
    qRegisterMetaType<ClassCancelHint>("ClassCancelHint");
    qRegisterMetaType<VistrelHelpdeskEntity>("VistrelHelpdeskEntity");
    qRegisterMetaType<ProtocolSdkSwitchCmd>("ProtocolSdkSwitchCmd");
    qRegisterMetaType<ProtocolSdkSwitchReply>("ProtocolSdkSwitchReply");
    qRegisterMetaType<ProtocolUserVideoMuted>("ProtocolUserVideoMuted");
    qRegisterMetaType<ClassMaterialSwitch>("ClassMaterialSwitch");
    // A new record needs both its include and a line here; a forgotten line still compiles and
    // shows up only at run time.
    qRegisterMetaType<ClassClickElement>("ClassClickElement");
}
