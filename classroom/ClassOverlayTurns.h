// The class window's announcements that lie over the page (the count-down to the start, the students' new
// wishes, the guide to the enlarged video) take turns: one shows, the next waits until it is dismissed.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Owned by the class window; everything on the GUI thread.
class ClassOverlayTurns : public QObject
{
    Q_OBJECT
public:
    explicit ClassOverlayTurns(QObject *parent = nullptr);
    ~ClassOverlayTurns() override;

    // `show` brings `overlay` on screen when its turn comes: at once (from the event loop) when none is up
    // and nothing holds the turns, else after those before it. Its turn ends when it hides or goes; one
    // deleted while it waits loses its turn.
    void request(QWidget *overlay, std::function<void()> show);
    // An announcement the turns do not show themselves (a box with a loop of its own) is up: the others
    // wait until as many releases have come.
    void hold();
    void release();

    bool isHeld() const { return m_holds > 0; }
    // The overlay whose turn it is, or none.
    QWidget *current() const { return m_current; }
    bool isWaiting(const QWidget *overlay) const;

    // While it lives, the turns are held.
    class Hold
    {
    public:
        explicit Hold(ClassOverlayTurns *turns);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        QPointer<ClassOverlayTurns> m_turns;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Turn
    {
        QPointer<QWidget> overlay;
        std::function<void()> show;
    };

    // Posts a look at the queue to the event loop, once.
    void scheduleNext();
    void next();
    void endCurrent();

    QList<Turn> m_waiting;
    QPointer<QWidget> m_current;
    QMetaObject::Connection m_currentGone;
    int m_holds = 0;
    bool m_nextPosted = false;
};
