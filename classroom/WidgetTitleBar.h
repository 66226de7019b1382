// The classroom's own title strip: the role's logo, help, minimise, maximise/restore and close.
#pragma once

#include "classroom/ClassRole.h"

#include <QWidget>

#include <functional>
#include <memory>

class QUrl;

namespace Ui {
class WidgetTitleBar;
}

class WidgetTitleBar : public QWidget
{
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl &)>;

    // window: what the buttons act on (the parent); role: whose logo and help button it shows;
    // closeWindow: the close button also closes it.
    WidgetTitleBar(QWidget *window, ClassRole role, bool closeWindow = false);
    ~WidgetTitleBar() override;

    // Tests: how the help page is opened (null: the system browser).
    static void setUrlOpenerForTesting(UrlOpener opener);

    // Maximises a window that is not maximised, restores one that is.
    void toggleMaximized();

signals:
    void signal_btnClose();
    // The window went from maximised back to its normal size.
    void signal_restored();

public slots:
    void on_pushButtonHelp_clicked();
    void on_pushButtonMin_clicked();
    void on_pushButtonMax_clicked();
    void on_closePushButton_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setWindowButtonPicture(QWidget *button, const QString &picture);

    std::unique_ptr<Ui::WidgetTitleBar> ui;
    QWidget *m_window = nullptr; // not owned
    bool m_closeWindow = false;
};
