#include "home/BaseCourseMainWidget.h"

#include "classroom/WidgetClassRoom.h"
#include "core/BuiltinSettings.h"
#include "core/DevConfig.h"
#include "net/BaseEntity.h"
#include "net/ClassInfoEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"

#include <QApplication>
#include <QDebug>
#include <QTimer>

BaseCourseMainWidget::BaseCourseMainWidget(QWidget *parent)
    : QWidget(parent)
{
    if (apiEnvType() == 0)
        QTimer::singleShot(0, this, &BaseCourseMainWidget::openDevelopClass);
}

WidgetClassRoom *BaseCourseMainWidget::classRoom() const
{
    return m_classRoom.data();
}

void BaseCourseMainWidget::slot_restartApp()
{
    qInfo() << "<AppRestart> slot_restartApp";
    QApplication::closeAllWindows();
    QCoreApplication::exit(773);
}

void BaseCourseMainWidget::openDevelopClass()
{
    const QString classId = devConfigValue(QStringLiteral("open_class"));
    if (classId.isEmpty() || m_classRoom)
        return;
    qInfo().noquote() << QStringLiteral("open_class: requesting class %1").arg(classId);
    EntityNetworkReplyHolder *reply = StudentApis::instance()->getClassInfo(this, classId);
    connect(reply, &EntityNetworkReplyHolder::signal_onSuccess, this, [this, reply](const QString &response) {
        reply->deleteLater();
        ClassInfoResponse answer;
        if (!parseClassInfoResponse(response, answer)) {
            qWarning() << "open_class: the class information is unreadable.";
            return;
        }
        auto *room = new WidgetClassRoom;
        room->setAttribute(Qt::WA_DeleteOnClose);
        m_classRoom = room;
        room->startClass(answer.data);
    });
    connect(reply, &EntityNetworkReplyHolder::signal_onFailure, this, [reply](const BaseEntity &failure) {
        reply->deleteLater();
        qWarning().noquote() << QStringLiteral("open_class: class information failed: %1").arg(failure.errorCode);
    });
}
