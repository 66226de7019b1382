// The student home page answer: booked and test lessons and the addresses of the H5 content pages.
#pragma once

#include "net/BaseEntity.h"
#include "net/BookedCourseDetail.h"

#include <QJsonValue>
#include <QString>
#include <QVector>

// The H5 content pages of the home page, one address each.
struct AssistModules
{
    QString phonics;
    QString live;
    QString stories;
    QString songs;
    QString rear;
};

struct GetHomePageData : public BaseEntity
{
    QVector<BookedCourseDetail> lessons;
    QVector<BookedCourseDetail> test_lessons;
    AssistModules assist_modules;
};

// Reads the whole answer object: "errorCode", "errorMsg", then "lessons", "test_lessons" and
// "assist_modules" of "data". Absent keys keep their fields.
void fromJsonGetHomePageData(const QJsonValue &value, GetHomePageData &record);
void fromJsonAssistModules(const QJsonValue &value, AssistModules &record);
