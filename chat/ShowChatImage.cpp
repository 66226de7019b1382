/*
 * Shows each picture in a fresh parentless window, freed on close, then signals it.
 */
#include "chat/ShowChatImage.h"

#include "chat/ShowEnlargeImage.h"

void ShowChatImage::showImage(const QString &filePath)
{
    auto *window = new ShowEnlargeImage(nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showImage(filePath);
    window->show();
    emit signal_imageShown(window);
}
