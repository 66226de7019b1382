// What a class board holds, in words a test compares: the tests that leave a class and enter it again check that
// the board comes back unit for unit.
#pragma once

#include "whiteboard/BoardCanvas.h"
#include "whiteboard/BoardModel.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/TextUnit.h"

#include <QStringList>

namespace pelto::test {

// A text unit of the owner's, at one place of the page.
inline DrawLayer *boardText(const QString &owner, const QString &words)
{
    auto *unit = new TextUnit(Qt::darkGreen, owner, QStringLiteral("DejaVu Sans"));
    unit->setText(words);
    unit->setFontSize(30);
    unit->setRect(QRect(QPoint(1000, 6000), QPoint(5000, 7000)));
    return unit;
}

// Owner and look of each unit of the first pages that hold any.
inline QStringList boardLooks(const BoardCanvas *board, int pages)
{
    QStringList out;
    for (int page = 0; page < pages; ++page) {
        for (const DrawLayer *layer : board->board().pageUnits(page)) {
            QString look = QStringLiteral("page %1 %2").arg(page).arg(layer->ownerId());
            if (const auto *unit = dynamic_cast<const DrawUnit *>(layer)) {
                for (const QPoint &p : unit->points())
                    look += QStringLiteral(" %1,%2").arg(p.x()).arg(p.y());
            }
            if (const auto *words = dynamic_cast<const TextUnit *>(layer))
                look += QLatin1Char(' ') + words->text();
            out << look;
        }
    }
    return out;
}

} // namespace pelto::test
