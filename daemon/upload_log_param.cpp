/*
 * Registers the record's type name with Qt's meta-type system at run time.
 */
#include "daemon/upload_log_param.h"

void registerUploadLogParam()
{
    qRegisterMetaType<upload_log_param>("upload_log_param");
}
