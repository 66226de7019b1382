/*
 * Edits a widget's sheet by a round trip: the text is parsed line by line into sections, one
 * property is replaced or added, and the whole list is written back. The colour and image setters
 * go through setProperties, which makes one round trip for each valid property. setLabelImageStyle
 * can first scale, crop and cache the picture, and the sheet then names the cached copy. The other
 * helpers check, measure or split text, or refresh a widget's look, without editing its sheet.
 */
#include "widgets/StyleSheetUtil.h"

#include "core/Paths.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPixmap>
#include <QRect>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace {

// Expects a trimmed line. A brace that shares its line with a property does not close the section.
bool isClosingLine(const QString &line)
{
    return line == QLatin1String("}") || line == QLatin1String("};") || line == QLatin1String("} ;");
}

void logWrongStyle(const QString &text)
{
    qCritical("wrong style:%s", text.toUtf8().constData());
}

// The centre of the scaled picture with the widget's aspect. The cropped side is the one that
// overflows the widget's aspect, so a picture less elongated than the widget is cropped too.
QRect centerCropRect(const QSize &scaled, int destWidth, int destHeight)
{
    const int sw = scaled.width();
    const int sh = scaled.height();
    // Compares the aspects by cross-multiplying, which avoids rounding; 64 bits keep the products
    // from overflowing.
    if (qint64(sw) * destHeight > qint64(sh) * destWidth) {
        // Too wide: 400 x 200 for a 200 x 200 widget gives cw = 200 and cuts 100 pixels from each
        // side.
        const int cw = int(qint64(sh) * destWidth / destHeight);
        return QRect((sw - cw) / 2, 0, cw, sh);
    }
    // Too tall or an exact fit: 200 x 300 for 200 x 200 gives ch = 200 and starts at y = 50.
    const int ch = int(qint64(sw) * destHeight / destWidth);
    return QRect(0, (sh - ch) / 2, sw, ch);
}

// Returns the path of the cropped copy, or an empty string after logging the failure.
QString croppedImagePath(const QString &imageFilePath, const QWidget *widget, bool replaceCached)
{
    QPixmap pixmap;
    if (!pixmap.load(imageFilePath)) {
        qCritical("load imageFilePath:%s failed", imageFilePath.toUtf8().constData());
        return QString();
    }
    const int destWidth = widget->geometry().width();
    const int destHeight = widget->geometry().height();
    qInfo("centerCrop, dest width:%d, dest height:%d", destWidth, destHeight);
    if (destWidth <= 0 || destHeight <= 0) {
        // Not laid out yet: there is no aspect to crop to.
        qWarning("centerCrop skipped, widget has no size yet, the image is used uncropped");
        return imageFilePath;
    }
    // Expanding covers the widget in both directions, so just one side is left to crop: 800 x 400
    // for 200 x 200 becomes 400 x 200.
    const QPixmap scaled = pixmap.scaled(destWidth, destHeight, Qt::KeepAspectRatioByExpanding, Qt::FastTransformation);
    qInfo("scaled, width:%d, height:%d", scaled.width(), scaled.height());
    const QPixmap cropped = scaled.copy(centerCropRect(scaled.size(), destWidth, destHeight));

    qInfo("croppedImageFilePath imageFilePath:%s, crop_width:%d, crop_height:%d", imageFilePath.toUtf8().constData(),
        destWidth, destHeight);
    // The target size is part of the name, so a widget of another size gets its own crop.
    const QString croppedPath = centerCropCachePath(imageFilePath, QSize(destWidth, destHeight));
    qInfo("cropped image file path:%s", croppedPath.toUtf8().constData());

    // The name depends on path and size, not on content, so a picture changed under the same path
    // needs this removal to show up.
    if (replaceCached && QFile::exists(croppedPath)) {
        qInfo().noquote() << QStringLiteral("file:%1 already exists, should be deleted.").arg(croppedPath);
        QFile::remove(croppedPath);
    }
    if (!QFile::exists(croppedPath)) {
        qInfo("file not exits");
        // A cached crop is reused as it stands, so only a complete file may take its name.
        QSaveFile file(croppedPath);
        if (!file.open(QIODevice::WriteOnly)) {
            qCritical("file open failed");
            return QString();
        }
        // A device has no file suffix to choose a format by, so PNG is named. Until commit the
        // data sits in a temporary file, which is discarded on a failed save.
        if (!cropped.save(&file, "PNG") || !file.commit()) {
            qCritical("save filePath failed");
            return QString();
        }
    }
    return croppedPath;
}

} // namespace

StyleSheetUtil::StyleSheetUtil() = default;

// Parses the widget's current sheet on each call, so changes made elsewhere in between are picked
// up. An empty sheet gives an empty list, to which update adds the section.
void StyleSheetUtil::setProperty(QWidget *widget, const QString &sectionName, const QString &key, const QString &value)
{
    if (!widget) {
        qCritical("empty widget");
        return;
    }
    const QString sheet = widget->styleSheet().trimmed();
    QList<Section> sections;
    if (!sheet.isEmpty())
        sections = parse(sheet);
    update(sections, sectionName, key, value);
    widget->setStyleSheet(toText(sections));
}

// Pieces are applied one by one, so a bad one does not undo the others: "color:red;bold" sets
// color and logs "bold".
void StyleSheetUtil::setProperties(QWidget *widget, const QString &sectionName, const QString &properties)
{
    // The split knows no quotes or brackets, so a value must not contain a semicolon.
    const QStringList pieces = properties.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        QString key;
        QString value;
        if (splitKeyValue(piece, QStringLiteral(":"), key, value))
            setProperty(widget, sectionName, key, value);
        else
            logWrongStyle(piece);
    }
}

// A null widget is passed over silently here, while setProperty would log it.
void StyleSheetUtil::setBackgroundColor(QWidget *widget, const QString &sectionName, const QString &color)
{
    if (widget)
        StyleSheetUtil().setProperties(widget, sectionName, QStringLiteral("background-color:%1;").arg(color));
}

// The image is the complete value, url(...) included; nothing is wrapped around it.
void StyleSheetUtil::setBorderImage(QWidget *widget, const QString &sectionName, const QString &image)
{
    if (widget)
        StyleSheetUtil().setProperties(widget, sectionName, QStringLiteral("border-image:%1;").arg(image));
}

void StyleSheetUtil::setColor(QWidget *widget, const QString &sectionName, const QString &color)
{
    if (widget)
        StyleSheetUtil().setProperties(widget, sectionName, QStringLiteral("color:%1;").arg(color));
}

// Runs three states over the lines: a name, its opening brace, then properties until a closing
// line stores the section. The lines "QLabel", "{", "color:red;", "}" give one section QLabel with
// color = red.
QList<StyleSheetUtil::Section> StyleSheetUtil::parse(const QString &text)
{
    QList<Section> sections;
    Section current;
    // Text that ends inside a section leaves the state at Body, so each parse has to start over.
    m_state = State::Name;
    const QStringList pieces = text.trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const QString line = piece.trimmed();
        switch (m_state) {
        case State::Name:
            // Lines of blanks survive SkipEmptyParts and become empty only after trimming.
            if (line.isEmpty())
                break;
            // The whole line is the name, so "QLabel, QFrame" is one section and matches only that
            // full text.
            current = Section {line, {}};
            m_state = State::Brace;
            break;
        case State::Brace:
            // The line is consumed unread; toText writes the brace afresh.
            m_state = State::Body;
            break;
        case State::Body:
            readBodyLine(line, current, sections);
            break;
        }
    }
    return sections;
}

void StyleSheetUtil::readBodyLine(const QString &line, Section &section, QList<Section> &sections)
{
    if (isClosingLine(line)) {
        sections.append(section);
        m_state = State::Name;
        return;
    }
    QString property = line;
    // toText adds the semicolon again. If it stayed in the value, each round trip would add one
    // more.
    if (property.endsWith(QLatin1Char(';')))
        property.chop(1);
    QString key;
    QString value;
    if (splitKeyValue(property, QStringLiteral(":"), key, value))
        section.properties.append({key, value});
    else
        logWrongStyle(line);
}

// Edits the first section of that name and leaves later namesakes alone. With QLabel holding
// color:red, the call ("qlabel", "Color", "blue") leaves "color:blue" under QLabel.
void StyleSheetUtil::update(
    QList<Section> &sections, const QString &sectionName, const QString &key, const QString &value)
{
    const QString wantedSection = sectionName.toLower();
    for (Section &section : sections) {
        if (section.name.toLower() != wantedSection)
            continue;
        const QString wantedKey = key.toLower();
        for (auto &property : section.properties) {
            if (property.first.toLower() == wantedKey) {
                property.second = value;
                return;
            }
        }
        section.properties.append({key, value});
        return;
    }
    // A new section goes last, where it wins over earlier rules of equal specificity.
    sections.append(Section {sectionName, {{key, value}}});
}

// Writes the one-token-per-line layout that parse reads; the next edit of the same widget depends
// on it.
QString StyleSheetUtil::toText(const QList<Section> &sections)
{
    QString text;
    for (const Section &section : sections) {
        text += section.name + QStringLiteral("\n{\n");
        // Both parts go through a single arg call, so a "%2" inside a key stays plain text.
        for (const auto &property : section.properties)
            text += QStringLiteral("%1:%2;\n").arg(property.first, property.second);
        text += QStringLiteral("}\n");
    }
    return text;
}

bool splitKeyValue(const QString &text, const QString &separator, QString &key, QString &value)
{
    // Only the first separator counts, which keeps resource paths whole: "border-image:
    // url(:/a.png)" splits at 12 into "border-image" and "url(:/a.png)". On failure key and value
    // stay untouched.
    const int at = text.indexOf(separator, 0, Qt::CaseSensitive);
    if (at < 0) {
        qCritical("style:%s doesn't contain : sign", text.toUtf8().constData());
        return false;
    }
    key = text.left(at).trimmed();
    value = text.mid(at + separator.size()).trimmed();
    return true;
}

QString centerCropCachePath(const QString &imageFilePath, const QSize &size)
{
    // Named after the source's full path, so equal names in two folders do not share a crop.
    const QByteArray key
        = QCryptographicHash::hash(QFileInfo(imageFilePath).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
              .toHex()
              .left(24);
    const QString folder = joinPath(imageDownloadDir(), QStringLiteral("crop"));
    // QSaveFile does not create missing folders, so the folder is seen to before the path is
    // handed out.
    ensureDirExists(folder);
    return joinPath(
        folder, QStringLiteral("%1.%2_%3").arg(QString::fromLatin1(key)).arg(size.width()).arg(size.height()));
}

bool setLabelImageStyle(QWidget *widget, const QString &sectionName, const QString &imageFilePath, bool asBackground,
    bool centerCrop, bool replaceCached)
{
    qInfo("styleSheetSectionName:%s, imageFilePath:%s", sectionName.toUtf8().constData(),
        imageFilePath.toUtf8().constData());
    if (!widget) {
        qCritical("label is null");
        return false;
    }
    if (sectionName.isEmpty()) {
        qCritical("styleSheetSectionName is empty");
        return false;
    }
    QString path = imageFilePath;
    // The crop fits the widget's size at this moment; after a resize another call is needed.
    if (centerCrop) {
        path = croppedImagePath(imageFilePath, widget, replaceCached);
        // The failure is already logged, and the widget keeps its old sheet.
        if (path.isEmpty())
            return false;
    }
    // A border image is stretched over the widget, a background image keeps its own size.
    const QString pattern
        = asBackground ? QStringLiteral("background-image: url(%1);") : QStringLiteral("border-image: url(%1);");
    StyleSheetUtil().setProperties(widget, sectionName, pattern.arg(path));
    return true;
}

QString findUrlDomain(const QString &url)
{
    // Ends at the first slash after the host: callers put the rest of the URL behind another
    // server, so the path must not be swallowed up to its last slash.
    static const QRegularExpression domain(QStringLiteral("((http|ftp|https)://)[^/]*/"));
    // With no slash after the host there is no match: the result is empty and the logged length is
    // -1.
    const QRegularExpressionMatch match = domain.match(url);
    const QString found = match.hasMatch() ? match.captured(0) : QString();
    const int length = match.hasMatch() ? match.capturedLength(0) : -1;
    qInfo().noquote() << QStringLiteral("found domain:%1, length:%2").arg(found).arg(length);
    return found;
}

bool longestLineWidth(const QFont &font, const QStringList &lines, int *width, int *index)
{
    if (lines.isEmpty()) {
        qWarning("lines is empty.");
        return false;
    }
    const QFontMetrics metrics(font);
    // Starting below zero lets an empty line count, so a list of empty strings gives width 0 and
    // index 0.
    int maxWidth = -1;
    int maxIndex = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineWidth = metrics.horizontalAdvance(lines.at(i));
        // Strictly greater keeps the earlier of equals: widths 40, 70, 70 give index 1.
        if (lineWidth > maxWidth) {
            maxWidth = lineWidth;
            maxIndex = i;
        }
    }
    // Either output may be null; an empty list writes neither.
    if (width)
        *width = maxWidth;
    if (index)
        *index = maxIndex;
    qInfo().noquote()
        << QStringLiteral("maxWide:%1 maxIndex:%2 LongestText:%3").arg(maxWidth).arg(maxIndex).arg(lines.at(maxIndex));
    return true;
}

bool isYearMonthText(const QString &text)
{
    // Checks the shape of the whole text, not the month's range: "0000/99" passes.
    static const QRegularExpression yearMonth(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}/[0-9]{1,2}")));
    return yearMonth.match(text).hasMatch();
}

bool isPasswordLengthValid(const QString &text)
{
    // Both ends are allowed. size() counts UTF-16 units, so an emoji may count as two.
    return text.size() >= 6 && text.size() <= 12;
}

bool isMobileNumber(const QString &text)
{
    // A 1 and ten more digits, eleven in all; spaces or a country prefix fail.
    static const QRegularExpression mobile(QRegularExpression::anchoredPattern(QStringLiteral("(1)\\d{10}")));
    return mobile.match(text).hasMatch();
}

void StyleSheetUtil::setLook(QWidget *widget, const char *name, const QVariant &value)
{
    // Sheet selectors are not evaluated again when a property changes, so the value is set first
    // and the repolish then picks it up. The widget must not be null.
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}
