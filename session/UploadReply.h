// One speaking-time file on its way to the server: the REST call's holder and the file it carries.
#pragma once

#include "net/BaseEntity.h"

#include <QObject>
#include <QString>

class EntityNetworkReplyHolder;

class UploadReply : public QObject
{
    Q_OBJECT
public:
    // Takes ownership of holder (may be null).
    UploadReply(EntityNetworkReplyHolder *holder, const QString &path, QObject *parent = nullptr);

    EntityNetworkReplyHolder *holder() const { return m_holder; }
    QString path() const { return m_path; }

signals:
    void signal_replySuccess(UploadReply *self, const QString &response);
    void signal_replyFailure(UploadReply *self, const BaseEntity &baseEntity);

public slots:
    void slot_replySuccess(const QString &response);
    void slot_replyFailure(const BaseEntity &baseEntity);

private:
    EntityNetworkReplyHolder *m_holder = nullptr;
    QString m_path;
};
