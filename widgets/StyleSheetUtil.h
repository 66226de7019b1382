// Edits one property at a time in a widget's own style sheet, plus the image and text helpers the forms use.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QFont;
class QSize;
class QVariant;
class QWidget;

// Made on the stack for one editing call (or one run of calls). Only sheets written one token per
// line, as the forms write every sheet that is edited at run time, keep their rules: whatever is not
// inside a complete section is dropped when the sheet is written back.
class StyleSheetUtil
{
public:
    struct Section
    {
        QString name;
        QList<QPair<QString, QString>> properties;
    };

    StyleSheetUtil();

    void setProperty(QWidget *widget, const QString &sectionName, const QString &key, const QString &value);
    // "key:value" pieces joined by ";"; a piece without a colon is logged and skipped.
    void setProperties(QWidget *widget, const QString &sectionName, const QString &properties);

    static void setBackgroundColor(QWidget *widget, const QString &sectionName, const QString &color);
    static void setBorderImage(QWidget *widget, const QString &sectionName, const QString &image);
    static void setColor(QWidget *widget, const QString &sectionName, const QString &color);
    // Sets a dynamic property the application's style sheets select on and polishes the widget again, so the
    // look follows the state.
    static void setLook(QWidget *widget, const char *name, const QVariant &value);

    QList<Section> parse(const QString &text);
    // Section names and keys match ignoring case; the stored spellings are kept.
    static void update(QList<Section> &sections, const QString &sectionName, const QString &key, const QString &value);
    static QString toText(const QList<Section> &sections);

private:
    enum class State
    {
        Name,
        Brace,
        Body
    };

    void readBodyLine(const QString &line, Section &section, QList<Section> &sections);

    State m_state = State::Name;
};

// Splits at the first separator; key and value are trimmed.
bool splitKeyValue(const QString &text, const QString &separator, QString &key, QString &value);

// Puts the image into one section of the widget's sheet as border or background image. With
// centerCrop the picture is cropped to the widget's aspect and cached in the picture folder under
// centerCropCachePath, never beside the original; the cached file is reused unless replaceCached.
bool setLabelImageStyle(QWidget *widget, const QString &sectionName, const QString &imageFilePath,
    bool asBackground = false, bool centerCrop = false, bool replaceCached = false);

// Where the crop of the picture to size is cached: "<hash of the picture's path>.<width>_<height>"
// in the crop folder of the picture downloads.
QString centerCropCachePath(const QString &imageFilePath, const QSize &size);

// The scheme and host of the first URL in the text, up to and with the slash after the host.
QString findUrlDomain(const QString &url);
// The first of the widest lines wins.
bool longestLineWidth(const QFont &font, const QStringList &lines, int *width, int *index);
bool isYearMonthText(const QString &text);
bool isPasswordLengthValid(const QString &text);
bool isMobileNumber(const QString &text);
