// What a board paints under the unit being drawn: its background and the finished units of the
// current page on one transparent image, so a repaint does not grow with the number of strokes and a
// pen move copies back only the small area it changed. The image covers only the part of the drawing
// surface the board shows. The picture of the page left last is kept too, so turning back to it shows
// it without painting its units again. Units are painted a slice of time at a time: the picture holds the
// page's first units in paint order, and the board asks for more until it holds them all, so a page with
// many or heavy units never holds the window up for long.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <limits>

class DrawLayer;
class QPainter;

class BoardPaintCache
{
public:
    // What the picture shows; a change of any of it calls for a rebuild.
    struct View
    {
        int page = -1;
        QPoint offset; // the drawing surface's top-left corner in the board
        QSize boardSize;
        QSize surface; // the drawing surface's size in pixels
        qint64 backgroundKey = 0;
        // The part of the board the picture covers: the surface where the board shows it.
        QRect shownArea() const { return QRect(offset, surface) & QRect(QPoint(0, 0), boardSize); }
        bool operator==(const View &other) const
        {
            return page == other.page && offset == other.offset && boardSize == other.boardSize
                && surface == other.surface && backgroundKey == other.backgroundKey;
        }
    };

    // Pictures of pages left that are kept besides the current one: enough to turn away and back.
    static constexpr int kKeptPages = 1;

    bool isCurrent(const View &view) const { return m_valid && m_view == view; }
    // Whether the picture holds every unit of its page (as last handed to it).
    bool isComplete() const { return m_valid && m_complete; }
    // Whether the current picture still lacks units of its page.
    bool hasUnpainted() const { return m_valid && !m_complete; }
    // Units were appended to the current page: paintMore() paints them.
    void unitsAppended() { m_complete = false; }
    void invalidate()
    {
        m_valid = false;
        m_dirty = QRect();
    }
    // The units [first, first + count) of the current page's list were taken away; area is where they lay. What the
    // picture holds of them is painted over at the next repaintDirty(), only where they lay; the work of the removal
    // itself does not grow with the page. False when that cannot be (no current picture, no area, a fractional pixel
    // ratio, a unit taken away half painted): the picture is no longer current then.
    bool unitsRemoved(int first, int count, const QRect &area);
    // Whether areas of units taken away wait to be painted over.
    bool hasDirtyArea() const { return m_valid && !m_dirty.isNull(); }
    // Paints the waiting area again from the background and the units the picture holds that reach it, each only in
    // the parts that reach it. Gives up, the picture no longer current, once budgetNs has passed (the caller
    // rebuilds, a slice at a time).
    bool repaintDirty(const QImage &background, const QList<DrawLayer *> &units, qint64 budgetNs);
    // A page other than the shown one changed: its kept picture is no longer right.
    void forgetPage(int page);
    // Drops the kept pictures as well (another document, or the board emptied).
    void clear();
    // Makes the view's picture current: a kept one when it matches, otherwise paints background (may
    // be null) at the view's offset, then as many units as paintMore() does.
    void rebuild(
        const View &view, qreal pixelRatio, const QImage &background, const QList<DrawLayer *> &units, qint64 budgetNs);
    // Paints the units of the current page the picture does not hold yet, in order and a part of a unit at a
    // time, until they are all painted or budgetNs has passed (one part at least); whether the picture then
    // holds them all. The
    // units are the page's list with units only appended since the last call (anything else invalidates).
    bool paintMore(const QList<DrawLayer *> &units, qint64 budgetNs);
    // Copies the area of the board from the picture.
    void paintTo(QPainter &painter, const QRect &area) const;

    // The area the units may touch on the view's surface; a null rectangle when one cannot tell.
    static QRect unitsArea(const View &view, const QList<DrawLayer *> &units);

    // Replaces every caller's budget, so that a test that compares what a board shows does not depend on the
    // machine's speed: kUnlimitedBudget paints everything at once, 0 one part a call. Negative: the callers' own.
    static constexpr qint64 kUnlimitedBudget = std::numeric_limits<qint64>::max();
    static void setBudgetForTesting(qint64 budgetNs) { s_budgetForTesting = budgetNs; }

private:
    static qint64 budget(qint64 callersNs) { return s_budgetForTesting >= 0 ? s_budgetForTesting : callersNs; }
    static inline qint64 s_budgetForTesting = -1;

    struct Kept
    {
        View view;
        QImage image;
    };

    QImage m_image;
    View m_view;
    QPoint m_origin; // the board point of the picture's top-left pixel
    bool m_valid = false;
    int m_painted = 0; // the page's first units the picture holds
    int m_part = 0; // and the parts of the next unit it holds
    bool m_complete = false; // m_painted was every unit at the last paintMore()
    QList<Kept> m_kept; // oldest first, each complete
    QRect m_dirty; // board area of units taken away, not painted over yet
};
