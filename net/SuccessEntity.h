// Answers that carry only a flag in "data": "success" or "status".
#pragma once

#include "net/BaseEntity.h"

#include <QString>

struct SuccessEntity : public BaseEntity
{
    bool success = false;
};

struct StatusEntity : public BaseEntity
{
    bool status = false;
};

// The whole answer text: false (record untouched, a critical line) when it is not JSON; a missing flag stays false.
bool parseSuccessResponse(const QString &text, SuccessEntity &record);
bool parseStatusResponse(const QString &text, StatusEntity &record);
