// The region screenshot of the chat and the helpdesk: freezes the screen, lets the user drag a rectangle and
// hands back the file that the cut bar wrote (or an empty path).
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class WidgetScreen;
}
class WidgetCut;

// A capture never runs a nested event loop: the result arrives as signal_quit, after which the caller deletes
// the object (deleteLater). The screen picture is kept in memory only and dropped when the capture ends.
class WidgetScreen : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetScreen(QWidget *parent = nullptr);
    ~WidgetScreen() override;

    // Takes the screenshot and shows the window.
    void startCapture();

    // Supplies the picture in place of the platform's grab, which gives none on some platforms (offscreen,
    // Wayland); an empty function restores the grab.
    static void setScreenSource(std::function<QPixmap()> source);

    // The selection in global coordinates (empty until a drag).
    QRect selection() const;
    // The bar shown after a drag, or null.
    WidgetCut *cutBar() const;
    // The frozen screen; null before the capture and after its end.
    QPixmap screenPicture() const { return m_screen; }

signals:
    void signal_quit(QString strFile);

public slots:
    void slot_cutMove(QPoint topLeft, QPoint bottomRight);
    void slot_cutQuit(QString strFile);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static QPixmap grabScreen();
    void refreshPreview();
    // Ends the capture once: drops the picture and the bar, reports the path and closes.
    void finish(const QString &path);

    std::unique_ptr<Ui::WidgetScreen> ui;
    QPixmap m_screen;
    QPoint m_start; // (0, 0): not set
    QPoint m_end;
    bool m_ended = false;
    QPointer<WidgetCut> m_cutBar;
};
