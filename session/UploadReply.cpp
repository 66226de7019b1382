/*
 * Ties an upload request to its file: the holder becomes a child, deleted along with this object,
 * and its answers are passed on with this object as the first argument.
 */
#include "session/UploadReply.h"

#include "net/EntityNetworkReplyHolder.h"

UploadReply::UploadReply(EntityNetworkReplyHolder *holder, const QString &path, QObject *parent)
    : QObject(parent)
    , m_holder(holder)
    , m_path(path)
{
    if (m_holder)
        m_holder->setParent(this);
}

void UploadReply::slot_replySuccess(const QString &response)
{
    emit signal_replySuccess(this, response);
}

void UploadReply::slot_replyFailure(const BaseEntity &baseEntity)
{
    emit signal_replyFailure(this, baseEntity);
}
