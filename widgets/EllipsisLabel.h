// A one-line label that shows the start of its text and an ellipsis when the text is wider than it.
#pragma once

#include <QLabel>

class EllipsisLabel : public QLabel
{
    Q_OBJECT
public:
    explicit EllipsisLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // text() keeps the whole text; only the painting is elided.
    void setText(const QString &text);
    QString elidedText() const { return m_elidedText; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void elide(int width);
    int textFlags() const;

    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    QString m_elidedText;
};
