// The notice row of an empty lesson list; the caller chooses the text.
#pragma once

#include <QWidget>

class QLabel;

class WidgetNoCourseToBegin : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetNoCourseToBegin(QWidget *parent = nullptr);

    void setText(const QString &text);

private:
    QLabel *m_label = nullptr;
};
