// Every field of a board unit in one line, texts as their UTF-16 code units, so that a unit read back from a file
// or a message compares whole with the one written (a dropped U+FEFF or a changed line count shows).
#pragma once

#include "whiteboard/DrawLayer.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/TextUnit.h"

#include <QRect>
#include <QString>
#include <QStringList>

namespace pelto::test {

inline QString utf16Codes(const QString &text)
{
    QStringList out;
    for (const QChar c : text)
        out << QString::number(c.unicode(), 16);
    return out.join(QLatin1Char(' '));
}

inline QString unitFields(const DrawLayer *layer)
{
    QString fields = QStringLiteral("owner %1 colour %2 id %3")
                         .arg(layer->ownerId())
                         .arg(layer->color().rgba(), 0, 16)
                         .arg(layer->unitId().toText());
    if (const auto *unit = dynamic_cast<const DrawUnit *>(layer)) {
        fields += QStringLiteral(" kind %1 fill %2 pen %3 points")
                      .arg(unit->type())
                      .arg(unit->isFill())
                      .arg(unit->penWidth());
        for (const QPoint &p : unit->points())
            fields += QStringLiteral(" %1,%2").arg(p.x()).arg(p.y());
    }
    if (const auto *words = dynamic_cast<const TextUnit *>(layer)) {
        const QRect r = words->rect();
        fields += QStringLiteral(" text [%1] slots %2 font [%3] size %4 weight %5 style %6 at %7,%8,%9,%10")
                      .arg(utf16Codes(words->text()))
                      .arg(words->lineSlots())
                      .arg(utf16Codes(words->fontFamily()))
                      .arg(words->fontSize())
                      .arg(words->fontWeight())
                      .arg(words->fontStyle())
                      .arg(r.left())
                      .arg(r.top())
                      .arg(r.right())
                      .arg(r.bottom());
    }
    return fields;
}

} // namespace pelto::test
