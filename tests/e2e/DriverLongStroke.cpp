// The driver's long pen gesture, beside the other commands: a stroke of more points than one stroke message may
// carry, drawn with the mouse as a person draws it.
#include "tests/e2e/ClassDriver.h"

#include "session/GlobalCurrentUser.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QApplication>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPushButton>

QJsonObject ClassDriver::drawLongStroke(const QString &colorName, int points)
{
    WidgetWhiteBoard *b = board();
    QPushButton *pen = toolButton(QStringLiteral("btnPen"));
    if (!b || !pen || !pen->isEnabled() || points < 2)
        return {{QStringLiteral("error"), QStringLiteral("no board or pen")}};
    if (!pen->isChecked())
        pen->click();
    const QColor color = QColor(colorName).isValid() ? QColor(colorName) : QColor(Qt::black);
    b->setColor(color);
    const QSize page = b->pageImageSize();
    const QPoint origin = b->pageOffset();
    const int pageIndex = b->currentPageIndex();
    const QString own = GlobalCurrentUser::uid();
    const auto ownPoints = [b, pageIndex, &own] {
        int sum = 0;
        for (DrawLayer *layer : b->board().pageUnits(pageIndex)) {
            const auto *unit = dynamic_cast<DrawUnit *>(layer);
            if (unit && unit->ownerId() == own)
                sum += unit->points().size();
        }
        return sum;
    };
    const int unitsBefore = b->board().pageUnits(pageIndex).size();
    const int pointsBefore = ownPoints();

    // Rows 4 pixels apart, points 4 pixels apart along them from a tenth of the page in: every move is past the
    // pen's threshold, and 6,000 points fit on a page of 640 x 360.
    const int left = page.width() / 10;
    const int perRow = page.width() * 8 / 10 / 4;
    QJsonArray path; // every 40th point, in the page's fractions
    for (int i = 0; i < points; ++i) {
        const int row = i / perRow;
        const int column = row % 2 == 0 ? i % perRow : perRow - 1 - i % perRow;
        const QPoint onPage(left + column * 4, page.height() / 10 + row * 4);
        const QPoint at = origin + onPage;
        const QEvent::Type type = i == 0 ? QEvent::MouseButtonPress
            : i + 1 == points            ? QEvent::MouseButtonRelease
                                         : QEvent::MouseMove;
        QMouseEvent event(type, at, b->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b, &event);
        if (i % 40 == 0)
            path.append(QJsonArray {double(onPage.x()) / page.width(), double(onPage.y()) / page.height()});
        if (i % 500 == 0)
            QCoreApplication::processEvents();
    }
    return {{QStringLiteral("page"), pageIndex + 1}, {QStringLiteral("color"), color.name()},
        {QStringLiteral("path"), path}, {QStringLiteral("added"), b->board().pageUnits(pageIndex).size() - unitsBefore},
        {QStringLiteral("points"), ownPoints() - pointsBefore}};
}
