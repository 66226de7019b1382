// Opens a chat picture large, each in a window of its own that goes when closed.
#pragma once

#include "core/Singleton.h"

#include <QObject>
#include <QString>

class ShowChatImage : public QObject
{
    Q_OBJECT
    PELTO_SINGLETON(ShowChatImage)

public:
    void showImage(const QString &filePath);

signals:
    // Emitted with each window opened (tests and the class window can find it).
    void signal_imageShown(QWidget *window);

private:
    ShowChatImage() = default;
};
