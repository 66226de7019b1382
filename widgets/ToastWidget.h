// A short message that fades in over the calling window and fades out and deletes itself after a while.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class ToastWidgetClass;
}

class ToastWidget : public QWidget
{
    Q_OBJECT
public:
    // Where showToast puts the toast in the calling window.
    enum Position
    {
        Top = 0,
        Center = 1,
        Low = 2
    };

    explicit ToastWidget(QWidget *parent = nullptr);
    ~ToastWidget() override;

    // The toast is a child of parent, placed in the window two levels above it.
    static ToastWidget *showToast(const QString &text, QWidget *parent, int durationMs, int position);
    // Top-left of a toast of that size in the reference rectangle; other positions keep current.
    static QPoint placement(const QRect &reference, const QSize &size, int position, const QPoint &current);

    QString text() const;

    // Length of each fade in milliseconds; tests shorten it.
    static int fadeMs();
    static void setFadeMsForTesting(int ms);

public slots:
    void windowClose();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QRect referenceRect(QWidget *parent);

    std::unique_ptr<Ui::ToastWidgetClass> ui;
};
