// What the registration and password reset pages share: the background by the hour, the rounded card
// painting, the error line and the SMS-free texts.
#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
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
    // Adds the centred error row of a page (the warning icon and the message line) to its column.
    static void addErrorRow(QWidget *parent, QVBoxLayout *column, const QString &lineName, const QString &lineSheet,
        QLabel *&warning, QLabel *&line);
    // Fills the page with its background widget ("widget_bg") holding the content widget
    // ("widget_content"); returns the content's column.
    static QVBoxLayout *addContentColumn(QWidget *page, QWidget *&background);
    // Adds the row ("widget_login") of the "返回登录" button in the given font to the column; returns the button.
    static QPushButton *addReturnLoginRow(QVBoxLayout *column, const QString &family, int pointSize);
    // Adds the title row with the help and close buttons at the given x positions to the column.
    static void addTitleRow(
        QVBoxLayout *column, const QString &rowName, int helpX, int closeX, QPushButton *&help, QPushButton *&close);
};
