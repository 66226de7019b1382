/*
 * Makes random codes of four decimal digits and renders such a code as a PNG in memory, without a
 * font. newCode() and draw() share no state of their own: the caller keeps the code and hands it
 * to draw(), which scatters noise first and then stamps each digit over it from the glyph table.
 */
#include "tools/apiserver/VerifyPicture.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

namespace {

// 5 x 7 digits, one row per byte, the low 5 bits from left to right.
constexpr unsigned char kGlyphs[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
    {0x1E, 0x01, 0x01, 0x0E, 0x01, 0x01, 0x1E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};
constexpr int kScale = 3;
constexpr int kWidth = 100;
constexpr int kHeight = 40;

} // namespace

namespace VerifyPicture {

QString newCode()
{
    QString code;
    for (int i = 0; i < 4; ++i)
        code += QChar(QLatin1Char('0' + static_cast<char>(QRandomGenerator::global()->bounded(10))));
    return code;
}

QByteArray draw(const QString &code)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(QColor(238, 240, 245));
    QRandomGenerator *random = QRandomGenerator::global();
    // A little noise, so that the picture is not a plain text rendering.
    for (int i = 0; i < 120; ++i)
        image.setPixel(random->bounded(kWidth), random->bounded(kHeight), qRgb(180, 185, 200));
    for (int n = 0; n < code.size(); ++n) {
        const int digit = code.at(n).digitValue();
        if (digit < 0 || digit > 9)
            continue;
        // The place follows n, so a skipped character leaves a gap instead of moving the later
        // ones. Four digits fit: the fourth starts at 76 and is 15 pixels wide, while a fifth
        // would start at 98 and run past the width of 100.
        const int left = 10 + n * 22;
        const int top = 8 + random->bounded(4);
        const QRgb ink = qRgb(40 + 30 * n, 60, 140);
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                // 0x10 is bit 4, the leftmost column; shifted by col it reaches bit 0 at the fifth
                // column.
                if (!(kGlyphs[digit][row] & (0x10 >> col)))
                    continue;
                for (int dy = 0; dy < kScale; ++dy) {
                    for (int dx = 0; dx < kScale; ++dx)
                        image.setPixel(left + col * kScale + dx, top + row * kScale + dy, ink);
                }
            }
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace VerifyPicture
