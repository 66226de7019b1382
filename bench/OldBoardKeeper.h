// The baseline of the kept board's benchmarks: what keeping the teacher's board cost before it became a journal.
// Every change of a page rebuilt that page's records as JSON on the GUI thread (a unit added on top only appended
// its own), and a second after a change the whole board was serialised and written there, in one piece.
#pragma once

#include <QJsonArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

class BoardCanvas;
class DrawLayer;

namespace bench {

class OldBoardKeeper : public QObject
{
public:
    OldBoardKeeper(const QString &path, const QString &classId);

    void follow(BoardCanvas *board);
    // One write of the whole board as the old keeper made it; nanoseconds it took.
    qint64 writeNow();

private:
    void pageChanged(const QString &materialId, int page, const DrawLayer *added);

    const QString m_path;
    const QString m_classId;
    BoardCanvas *m_board = nullptr;
    QString m_materialId;
    QMap<int, QJsonArray> m_pages;
    QTimer m_writeSoon;
};

} // namespace bench
