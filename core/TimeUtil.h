// Time texts: server time (UTC+8), local time, remaining-time phrases and clock texts.
#pragma once

#include <QDateTime>
#include <QString>

#include <ctime>

constexpr qint64 kBeijingOffsetSecs = 28800;
constexpr qint64 kBeijingOffsetMs = kBeijingOffsetSecs * 1000;

QString zeroPad(int value, int width);

// Whether formatDateTime builds the known patterns digit by digit; the class context turns it
// on when the server's app configuration asks for it (false until then).
void setSelfFormatDatetime(bool on);
bool isSelfFormatDatetime();

QString formatDateTime(const QDateTime &dateTime, const QString &pattern);
QString formatDate(const QDateTime &dateTime, const QString &pattern);
QString formatClock(const QDateTime &dateTime, const QString &pattern);

// ms <= 0 means now; shown as UTC+8 wall-clock time.
QString formatBeijingMillis(const QString &pattern, qint64 ms);
// 0 means now; shown as UTC+8 wall-clock time.
QString formatBeijingTime(const QString &pattern, uint secs);
// 0 means now; shown in local time.
QString formatTimeT(const QString &pattern, time_t t);

qint64 currentSecsSinceEpoch();
uint getZeroTimestamp();

QString formatDays(int seconds);
QString formatRemainingTime(uint seconds);
QString formatClockTime(uint seconds);
