// The H5 content entries of the student home page; the value travels with a content window and back.
#pragma once

#include <QMetaType>

enum MinorTypeEnum : int
{
    NaturalSpelling = 0,
    LiveBrodcast = 1,
    SleepStory = 2,
    EnglishSong = 3,
    ParentChildedu = 4,
};

Q_DECLARE_METATYPE(MinorTypeEnum)
