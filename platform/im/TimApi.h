// The IM SDK's C functions, as the IM transport uses them: texts in and out are UTF-8 JSON, and every
// outcome arrives through a completion on the SDK's own thread with a code, a JSON parameter and the
// caller's user data. Our own stand-in: the vendor SDK is not on this platform; the back-end behind
// these functions is chosen once by the program (ImBackend.h).
#pragma once

#include <cstdint>

extern "C" {

enum TIMConvType
{
    kTIMConv_Invalid = 0,
    kTIMConv_C2C = 1,
    kTIMConv_Group = 2,
    kTIMConv_System = 3,
};

enum TIMResult
{
    TIM_SUCC = 0,
    TIM_ERR_SDKUNINIT = -1,
    TIM_ERR_NOTLOGIN = -2,
    TIM_ERR_JSON = -3,
    TIM_ERR_PARAM = -4,
};

typedef void (*TIMCommCallback)(int32_t code, const char *desc, const char *json_params, const void *user_data);
typedef void (*TIMRecvNewMsgCallback)(const char *json_msg_array, const void *user_data);
typedef void (*TIMKickedOfflineCallback)(const void *user_data);

const char *TIMGetSDKVersion(void);
int TIMInit(uint64_t sdk_app_id, const char *json_sdk_config);
// After it returns no handler or completion is called any more.
int TIMUninit(void);
void TIMAddRecvNewMsgCallback(TIMRecvNewMsgCallback cb, const void *user_data);
void TIMSetKickedOfflineCallback(TIMKickedOfflineCallback cb, const void *user_data);
int TIMLogin(const char *user_id, const char *user_sig, TIMCommCallback cb, const void *user_data);
int TIMLogout(TIMCommCallback cb, const void *user_data);
int TIMMsgSendNewMsg(const char *conv_id, enum TIMConvType conv_type, const char *json_msg_param, TIMCommCallback cb,
    const void *user_data);
}
