#include "protocol/ProtocolMetaTypes.h"

#include "protocol/ChatMessage.h"
#include "protocol/DrawUnitData.h"
#include "protocol/DrawUnitEntity.h"
#include "protocol/ErasureData.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/ImageMessage.h"
#include "protocol/TextMessage.h"
#include "protocol/TurnToPageData.h"
#include "protocol/UndoDrawData.h"
#include "protocol/WBTextData.h"

#include <QMetaType>

void registerProtocolMetaTypes()
{
    qRegisterMetaType<ImMsgInfo>("ImMsgInfo");
    qRegisterMetaType<TextMessage>("TextMessage");
    qRegisterMetaType<ImageMessage>("ImageMessage");
    qRegisterMetaType<ChatMessage>("ChatMessage");
    qRegisterMetaType<DrawUnitData>("DrawUnitData");
    qRegisterMetaType<TurnToPageData>("TurnToPageData");
    qRegisterMetaType<ErasureData>("ErasureData");
    qRegisterMetaType<WBTextData>("WBTextData");
    qRegisterMetaType<DrawUnitEntity>("DrawUnitEntity");
    qRegisterMetaType<UndoDrawData>("UndoDrawData");
}
