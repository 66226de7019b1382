// What a local HTTP server sends back for one request: a normal answer, a delay, or a misbehaviour.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>

struct HttpCannedAnswer
{
    enum class Kind
    {
        Normal, // status line, headers, body
        Drop, // close the connection without a byte
        Hang, // never answer; the connection stays open
        Garbage, // bytes that are not HTTP, then close
        Truncate, // announce the whole body, send half of it, then close
        Chunked, // the body in chunks, without Content-Length
        Stall, // announce the whole body, send half of it, then send nothing more
    };

    Kind kind = Kind::Normal;
    int status = 200;
    QByteArray reason; // empty: the usual text of the status
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0; // wait this long before answering (or dropping)
    int bytesPerSecond = 0; // a Normal body sent at about this rate; 0: at once

    HttpCannedAnswer() = default;
    HttpCannedAnswer(int statusCode, const QByteArray &content)
        : status(statusCode)
        , body(content)
    { }

    static HttpCannedAnswer json(const QByteArray &content, int statusCode = 200)
    {
        HttpCannedAnswer a(statusCode, content);
        return a.withHeader("Content-Type", "application/json; charset=utf-8");
    }
    static HttpCannedAnswer text(const QByteArray &content, int statusCode = 200)
    {
        HttpCannedAnswer a(statusCode, content);
        return a.withHeader("Content-Type", "text/html; charset=utf-8");
    }
    static HttpCannedAnswer ofKind(Kind k)
    {
        HttpCannedAnswer a;
        a.kind = k;
        return a;
    }
    static HttpCannedAnswer drop() { return ofKind(Kind::Drop); }
    static HttpCannedAnswer hang() { return ofKind(Kind::Hang); }
    static HttpCannedAnswer garbage() { return ofKind(Kind::Garbage); }
    // A file body answered in one of the transfer kinds (Normal, Truncate, Chunked, Stall).
    static HttpCannedAnswer file(const QByteArray &content, Kind k = Kind::Normal)
    {
        HttpCannedAnswer a(200, content);
        a.kind = k;
        return a.withHeader("Content-Type", "application/octet-stream");
    }

    HttpCannedAnswer &withHeader(const QByteArray &name, const QByteArray &value)
    {
        headers.append({name, value});
        return *this;
    }
    HttpCannedAnswer &throttled(int rate)
    {
        bytesPerSecond = rate;
        return *this;
    }
    HttpCannedAnswer &delayed(int ms)
    {
        delayMs = ms;
        return *this;
    }
};

Q_DECLARE_METATYPE(HttpCannedAnswer)
