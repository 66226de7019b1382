// What the registration and password reset pages share: the background by the hour, the rounded card
// painting, the error line and the SMS-free texts.
#pragma once

#include <QString>

class QLabel;
class QWidget;
class BaseEntity;

class RegisterPageLook
{
public:
    // The day or night background of the input pages, by the local hour (injectable through StyleSheetHelper).
    static QString backgroundPath();
    static bool isDay();
    // Paints the rounded white card with the background picture over the top bgBottom pixels.
    static void paint(QWidget *page, const QString &backgroundPath, int bgBottom);
    // The text a failed call shows: the server's message, or the network text for -99.
    static QString failureText(const BaseEntity &entity);
    // Shows or clears a page's error line.
    static void showError(QLabel *warning, QLabel *line, const QString &message);
    static void clearError(QLabel *warning, QLabel *line);
};
