// Records the class and settings windows send to the log service, and the texts describing the client.
#pragma once

#include <QJsonValue>
#include <QString>

// Network state: the public, API and MQTT check results and the RTC engine's quality.
struct NetReport
{
    QString pub;
    QString sdkType;
    QString sdkVersion;
    int quality = 0;
    QString api;
    QString mqtt;

    // {"pub", "sdk": {"type", "ver", "quality"}, "api", "mqtt"}; quality as a number.
    QJsonValue toJson() const;
};

// CPU and memory figures with the network state.
struct PerfReport
{
    QString cpu;
    QString mem;
    NetReport net;

    // {"perf": {"cpu", "mem", "net"}}.
    QJsonValue toJson() const;
};

// One RTC device problem.
struct SdkInfoReport
{
    QString classId;
    QString sdk; // "agora" or "tencent"
    QString version;
    QString deviceId;
    QString deviceName;
    int code = 0;
    QString remark;
    QString systemTime; // whole seconds since the epoch
    QString clientDescription;

    // {"cid", "sdk", "v", "did", "dname", "code", "rmk", "systime", "ua"}; code as a number.
    QJsonValue toJson() const;
};

// "PC/<version>, SystemVersion:<pretty product name>".
QString clientDescription();
// "version: <Windows version>, production name: ..., kernel version: ..., cpu architecture: ...".
QString systemInfoText();
// The Windows version as Qt numbers it; 0 on a system that is not Windows.
int windowsVersionValue();
