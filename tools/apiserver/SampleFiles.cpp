#include "tools/apiserver/SampleFiles.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPair>
#include <QPdfWriter>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <cmath>

#include <zlib.h>

namespace {

QString suffixOf(const QString &name)
{
    return name.section(QLatin1Char('.'), -1).toLower();
}

QColor colourFor(const QString &name)
{
    return QColor::fromHsv(int(qHash(name) % 360), 90, 230);
}

QByteArray drawnPicture(const QString &name)
{
    QImage image(480, 270, QImage::Format_RGB32);
    image.fill(colourFor(name));
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(28);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, name);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One lesson page: a coloured band along the top, a picture made of simple shapes and a line to read. A lesson
// page carries no file name: the band shows where the page starts, so a page cut at the top is seen at once.
void drawLessonPage(QPainter &painter, const QRect &area, const QString &name, int page, int pages)
{
    painter.fillRect(area, QColor(255, 253, 244));
    const int unit = std::min(area.width(), area.height()) / 12;
    painter.fillRect(QRect(area.left(), area.top(), area.width(), unit * 2), colourFor(name + QString::number(page)));

    // The picture: a sun, a house and a tree, placed differently on every page.
    const int baseY = area.top() + area.height() * 3 / 4;
    const int shift = (page - 1) * unit;
    painter.setPen(QPen(Qt::black, std::max(2, unit / 12)));
    painter.setBrush(QColor(255, 204, 0));
    painter.drawEllipse(QPoint(area.right() - 2 * unit - shift / 2, area.top() + 4 * unit), unit, unit);
    painter.setBrush(QColor(222, 98, 72));
    const QRect house(area.left() + 2 * unit + shift, baseY - 3 * unit, 4 * unit, 3 * unit);
    painter.drawRect(house);
    const QPolygon roof({house.topLeft() + QPoint(-unit / 2, 0), QPoint(house.center().x(), house.top() - 2 * unit),
        house.topRight() + QPoint(unit / 2, 0)});
    painter.setBrush(QColor(120, 72, 48));
    painter.drawPolygon(roof);
    painter.setBrush(QColor(84, 160, 72));
    painter.drawEllipse(QPoint(house.right() + 3 * unit, baseY - 3 * unit), unit * 3 / 2, unit * 2);
    painter.setBrush(QColor(120, 72, 48));
    painter.drawRect(house.right() + 3 * unit - unit / 4, baseY - unit, unit / 2, unit);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(area.left() + unit, baseY, area.right() - unit, baseY);

    QFont text = painter.font();
    text.setPixelSize(unit * 2 / 3);
    text.setBold(false);
    painter.setFont(text);
    painter.drawText(QRect(area.left(), baseY + unit / 2, area.width(), unit * 2), Qt::AlignCenter,
        QStringLiteral("Page %1 of %2: draw and write here!").arg(page).arg(pages));
}

// A lesson-like material: four pages, the third one portrait where the others are landscape.
QByteArray drawnPdf(const QString &name)
{
    constexpr int kPages = 4;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(name);
    writer.setCreator(QStringLiteral("pelto-apiserver"));
    writer.setResolution(96);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&writer);
    for (int page = 1; page <= kPages; ++page) {
        if (page > 1) {
            writer.setPageOrientation(page == 3 ? QPageLayout::Portrait : QPageLayout::Landscape);
            writer.newPage();
        }
        // The painter keeps the first page's viewport: each page is drawn in its own area.
        const QRect area(QPoint(0, 0), writer.pageLayout().paintRectPixels(writer.resolution()).size());
        drawLessonPage(painter, area, name, page, kPages);
    }
    painter.end();
    return bytes;
}

void appendLe16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void appendLe32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Without the generated media, a PCM WAV tone; players recognise it by its content whatever the file's suffix.
QByteArray tone(const QString &name)
{
    constexpr int kRate = 8000;
    const int samples = kRate * SampleFiles::kAudioSeconds;
    const double frequency = 220.0 + double(qHash(name) % 440);
    QByteArray pcm;
    for (int i = 0; i < samples; ++i)
        appendLe16(pcm, quint16(qint16(8000 * std::sin(2 * M_PI * frequency * i / kRate))));
    QByteArray out("RIFF");
    appendLe32(out, quint32(36 + pcm.size()));
    out += "WAVEfmt ";
    appendLe32(out, 16);
    appendLe16(out, 1); // PCM
    appendLe16(out, 1); // mono
    appendLe32(out, kRate);
    appendLe32(out, kRate * 2);
    appendLe16(out, 2);
    appendLe16(out, 16);
    out += "data";
    appendLe32(out, quint32(pcm.size()));
    return out + pcm;
}

// Without the generated media, not a playable video: fixed bytes behind an ISO media "ftyp" box, enough to download and
// check.
QByteArray standInVideo(const QString &name)
{
    QByteArray out;
    out.append("\x00\x00\x00\x18"
               "ftypisom",
        12);
    out.append("\x00\x00\x02\x00"
               "isomiso2",
        12);
    const QByteArray seed = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    for (int i = 0; i < 4096; ++i)
        out.append(seed);
    return out;
}

// A generated medium from the "media" folder beside the program (made at build time); empty when absent.
QByteArray generatedMedium(const QString &fileName)
{
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/media/") + fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The generated tone with an ID3v1 tag naming the file: still a valid MP3, and each name its own MD5.
QByteArray namedMp3(const QString &name)
{
    QByteArray bytes = generatedMedium(QStringLiteral("tone.mp3"));
    if (bytes.isEmpty())
        return tone(name);
    // A long file is the tone several times over: MP3 frames simply follow each other.
    bytes = bytes.repeated(SampleFiles::audioSeconds(name) / SampleFiles::kAudioSeconds);
    QByteArray tag("TAG");
    tag += name.toUtf8().left(30).leftJustified(30, '\0');
    tag += QByteArray(125 - 33, '\0');
    tag += char(255); // no genre
    return bytes + tag;
}

// The generated video with a trailing "free" box naming the file: still a valid MP4, its own MD5.
QByteArray namedMp4(const QString &name)
{
    QByteArray bytes = generatedMedium(QStringLiteral("tone-video.mp4"));
    if (bytes.isEmpty())
        return standInVideo(name);
    const QByteArray payload = name.toUtf8();
    QByteArray box;
    char size[4];
    qToBigEndian(quint32(8 + payload.size()), size);
    box.append(size, 4);
    box += "free" + payload;
    return bytes + box;
}

// A zip of stored entries, each with its CRC-32, as the courseware unzip reads them.
QByteArray storedZip(const QVector<QPair<QByteArray, QByteArray>> &entries)
{
    QByteArray local;
    QByteArray central;
    for (const auto &entry : entries) {
        const QByteArray &entryName = entry.first;
        const QByteArray &data = entry.second;
        const quint32 crc = quint32(crc32(0L, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
        const quint32 offset = quint32(local.size());
        appendLe32(local, 0x04034b50);
        appendLe16(local, 10); // version needed
        appendLe16(local, 0); // flags
        appendLe16(local, 0); // stored
        appendLe16(local, 0); // time
        appendLe16(local, 0x21); // date 1980-01-01
        appendLe32(local, crc);
        appendLe32(local, quint32(data.size()));
        appendLe32(local, quint32(data.size()));
        appendLe16(local, quint16(entryName.size()));
        appendLe16(local, 0);
        local += entryName + data;

        appendLe32(central, 0x02014b50);
        appendLe16(central, 20); // made by
        appendLe16(central, 10);
        appendLe16(central, 0);
        appendLe16(central, 0);
        appendLe16(central, 0);
        appendLe16(central, 0x21);
        appendLe32(central, crc);
        appendLe32(central, quint32(data.size()));
        appendLe32(central, quint32(data.size()));
        appendLe16(central, quint16(entryName.size()));
        appendLe16(central, 0); // extra
        appendLe16(central, 0); // comment
        appendLe16(central, 0); // disk
        appendLe16(central, 0); // internal attributes
        appendLe32(central, 0); // external attributes
        appendLe32(central, offset);
        central += entryName;
    }
    QByteArray end;
    appendLe32(end, 0x06054b50);
    appendLe16(end, 0);
    appendLe16(end, 0);
    appendLe16(end, quint16(entries.size()));
    appendLe16(end, quint16(entries.size()));
    appendLe32(end, quint32(central.size()));
    appendLe32(end, quint32(local.size()));
    appendLe16(end, 0);
    return local + central + end;
}

// An H5 lesson for the project's player: lesson.json with its pages, a picture per page and a short clip
// that the words of the first page play.
QByteArray h5Package(const QString &name)
{
    const QString base = QFileInfo(name).completeBaseName();
    const QStringList titles {QStringLiteral("Hello!"), QStringLiteral("What is it?"), QStringLiteral("Let's count"),
        QStringLiteral("Goodbye!")};
    const QStringList words {QStringLiteral("cat"), QStringLiteral("dog"), QStringLiteral("bird")};
    QVector<QPair<QByteArray, QByteArray>> entries;
    QJsonArray items;
    for (int i = 0; i < titles.size(); ++i) {
        const QString picture = QStringLiteral("images/page%1.png").arg(i + 1);
        entries.append({picture.toUtf8(), drawnPicture(QStringLiteral("%1 page %2").arg(base).arg(i + 1))});
        QJsonArray elements;
        for (int w = 0; w < words.size(); ++w) {
            QJsonObject element {{QStringLiteral("id"), QStringLiteral("p%1-%2").arg(i + 1).arg(words.at(w))},
                {QStringLiteral("text"), words.at(w)}};
            if (w == 0)
                element.insert(QStringLiteral("audio"), QStringLiteral("audio/clip.mp3"));
            elements.append(element);
        }
        items.append(QJsonObject {{QStringLiteral("id"), i + 1}, {QStringLiteral("title"), titles.at(i)},
            {QStringLiteral("image"), picture}, {QStringLiteral("elements"), elements}});
    }
    entries.append({QByteArray("audio/clip.mp3"), namedMp3(base + QStringLiteral("-clip.mp3"))});
    const QJsonObject lesson {
        {QStringLiteral("name"), base}, {QStringLiteral("pages"), QJsonObject {{QStringLiteral("items"), items}}}};
    entries.prepend({QByteArray("lesson.json"), QJsonDocument(lesson).toJson(QJsonDocument::Indented)});
    return storedZip(entries);
}

// A page of its own for each web link a window opens (plan, memo, material page, web classroom).
QByteArray htmlPage(const QString &name)
{
    // Pages of their own: the H5 content pages, the pages they open and the lesson preview.
    QFile own(QStringLiteral(":/apiserver/pages/") + name);
    // A lesson's own pages share one page per kind; the page reads the lesson id from its address.
    static const QPair<QLatin1String, QLatin1String> kLessonPages[] {
        {QLatin1String("-preview.html"), QLatin1String("lesson-preview.html")},
        {QLatin1String("-replay.html"), QLatin1String("lesson-replay.html")},
        {QLatin1String("-homework.html"), QLatin1String("lesson-homework.html")},
        {QLatin1String("-report.html"), QLatin1String("lesson-report.html")},
        {QLatin1String("-cmc.html"), QLatin1String("after-class-test.html")}};
    for (const auto &page : kLessonPages) {
        if (name.endsWith(page.first))
            own.setFileName(QStringLiteral(":/apiserver/pages/") + page.second);
    }
    if (own.open(QIODevice::ReadOnly))
        return own.readAll();
    const QByteArray title = name.toHtmlEscaped().toUtf8();
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><h1>" + title
        + "</h1><p>A sample page of the local API server.</p></body></html>\n";
}

} // namespace

bool SampleFiles::isAudio(const QString &name)
{
    return suffixOf(name) == QLatin1String("mp3");
}

bool SampleFiles::isMedia(const QString &name)
{
    const QString suffix = suffixOf(name);
    return suffix == QLatin1String("mp3") || suffix == QLatin1String("mp4");
}

int SampleFiles::audioSeconds(const QString &name)
{
    return name.contains(QLatin1String("-long.")) ? kAudioSeconds * kLongAudioTimes : kAudioSeconds;
}

bool SampleFiles::hasKnownDuration(const QString &name)
{
    return !name.contains(QLatin1String("-no-length."));
}

bool SampleFiles::isPage(const QString &name)
{
    return suffixOf(name) == QLatin1String("html");
}

QByteArray SampleFiles::make(const QString &name)
{
    const QString suffix = suffixOf(name);
    if (suffix == QLatin1String("pdf"))
        return drawnPdf(name);
    if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg")) {
        // Covers, backgrounds and faces drawn ahead (scripts/draw-sample-pictures.py); others get a plain card.
        QFile artwork(QStringLiteral(":/apiserver/pictures/") + name);
        return artwork.open(QIODevice::ReadOnly) ? artwork.readAll() : drawnPicture(name);
    }
    if (suffix == QLatin1String("mp3"))
        return namedMp3(name);
    if (suffix == QLatin1String("mp4"))
        return namedMp4(name);
    if (suffix == QLatin1String("zip"))
        return h5Package(name);
    if (suffix == QLatin1String("html"))
        return htmlPage(name);
    return QByteArray();
}

QByteArray SampleFiles::content(const QString &name)
{
    if (!m_names.contains(name))
        return QByteArray();
    auto it = m_cache.find(name);
    if (it == m_cache.end())
        it = m_cache.insert(name, make(name));
    return *it;
}

QString SampleFiles::md5(const QString &name)
{
    const QByteArray bytes = content(name);
    return bytes.isEmpty() ? QString()
                           : QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
