#include "chat/ShowChatImage.h"

#include "chat/ShowEnlargeImage.h"

#include <QCoreApplication>
#include <QPointer>

ShowChatImage *ShowChatImage::instance()
{
    // Owned by the application object, so it goes with it (and a later application gets a new one).
    static QPointer<ShowChatImage> s_instance;
    if (!s_instance) {
        s_instance = new ShowChatImage;
        s_instance->setParent(QCoreApplication::instance());
    }
    return s_instance;
}

void ShowChatImage::showImage(const QString &filePath)
{
    auto *window = new ShowEnlargeImage(nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showImage(filePath);
    window->show();
    emit signal_imageShown(window);
}
