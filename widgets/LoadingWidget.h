// Stands in for a list while it loads, is empty or failed to load; the failure pane offers a reload.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class loadingWidget;
}
class QLayout;
class QMovie;

class LoadingWidget : public QWidget
{
    Q_OBJECT
public:
    enum State
    {
        Loading = 0,
        Failed = 1,
        NoData = 2,
        Hidden = 3,
        HiddenToo = 4
    };

    // Adds itself to the owner layout; with a list as item 0 and the panel as item 1 it swaps the two.
    LoadingWidget(QLayout *owner, QWidget *parent);
    // Window-modal, without an owner layout.
    explicit LoadingWidget(QWidget *parent = nullptr);
    ~LoadingWidget() override;

    int state() const { return m_state; }
    void setState(int state);
    // Pane 0 loading, 1 failure, 2 no data; other panes are ignored.
    void setStateText(const QString &text, int pane);
    void setGif(const QString &path);
    void setNoDataImage();
    void setColors(const QString &textColor, const QString &paneBackground, const QString &outerBackground);

signals:
    void signal_reload();

private slots:
    void on_pushButtonReload_clicked();

private:
    void build();
    void applyVisibility();

    std::unique_ptr<Ui::loadingWidget> ui;
    QPointer<QLayout> m_owner;
    QPointer<QMovie> m_movie;
    int m_state = Hidden;
};
