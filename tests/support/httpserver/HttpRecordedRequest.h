// One request as a local HTTP server received it: line, headers, body and the decoded form or parts.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QUrlQuery>

// One part of a multipart/form-data body.
struct HttpRecordedPart
{
    QList<QPair<QByteArray, QByteArray>> headers; // as sent, in order
    QByteArray body;

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    QString name() const; // the name parameter of Content-Disposition
    QString fileName() const; // the filename parameter, empty when absent
    QByteArray contentType() const;
};

struct HttpRecordedRequest
{
    QByteArray method;
    QByteArray target; // the request target as sent (absolute for a proxy request)
    QString path; // decoded path without the query
    QString query; // the query as sent, without "?", still encoded
    QByteArray version; // "HTTP/1.1"
    QList<QPair<QByteArray, QByteArray>> headers; // as sent, in order
    QByteArray body;
    bool isTls = false;
    QHostAddress peerAddress; // the address the connection came from
    // Decoded name/value pairs of an application/x-www-form-urlencoded body, in body order.
    QList<QPair<QString, QString>> formFields;
    QList<HttpRecordedPart> parts;

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    bool hasHeader(const QByteArray &name) const;
    // Decoded query items in order, and one value (empty when absent).
    QList<QPair<QString, QString>> queryItems() const;
    QString queryValue(const QString &key) const;
    QString formValue(const QString &key) const;
    bool hasFormField(const QString &key) const;
    // The value of one cookie of the Cookie header; empty when absent.
    QByteArray cookie(const QByteArray &name) const;

    // Fills formFields or parts from the body according to Content-Type.
    void decodeBody();
};

Q_DECLARE_METATYPE(HttpRecordedRequest)
