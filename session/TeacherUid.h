// The class teacher's numeric uid, published by the class window for the media engine's reports.
#pragma once

#include <QString>

// One process-wide value, 0 until a class window stores its teacher; only ever overwritten. Read on
// the media engine's threads, so it is a single atomic value.
void setTeacherUid(unsigned int uid);
unsigned int getTeacherUid();
// Stores the roster's teacher id read as an unsigned decimal number; 0 when it is not one.
void setTeacherUidText(const QString &uid);
