// The thin list of chat rows over the bottom of the class area; it always shows the newest rows and
// keeps the last kMaxRows of them, so a new row costs the same however long the class has chatted.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class WidgetChatDisplay;
}
class QScrollArea;

class WidgetChatDisplay : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetChatDisplay(QWidget *parent = nullptr);
    ~WidgetChatDisplay() override;

    // Rows kept; the oldest go first. The strip shows about two rows and cannot scroll back.
    static constexpr int kMaxRows = 50;

    // Appends the row; the display takes it. Past kMaxRows the oldest row goes.
    void addItem(QWidget *row);
    // Wider than 700: the display's width is fixed to width - 20; otherwise nothing changes.
    void adjustWidth(int width);

    QScrollArea *scrollArea() const;
    int rowCount() const;
    QWidget *row(int index) const;

public slots:
    void scrollToContentBottom(int min, int max);

private:
    std::unique_ptr<Ui::WidgetChatDisplay> ui;
};
