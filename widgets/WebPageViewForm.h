// The home page's content window: one H5 page with a back button, tagged with its content entry.
#pragma once

#include "widgets/MinorTypeEnum.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

class CustomWebEngineView;

namespace Ui {
class WebPageViewForm;
}

class WebPageViewForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 690;

    explicit WebPageViewForm(MinorTypeEnum type, QWidget *parent = nullptr);
    // Shows madeView, made by makeView() ahead of the window (null: a new one); the form owns it then. A
    // made view goes into the window just after the window's first drawing.
    WebPageViewForm(MinorTypeEnum type, CustomWebEngineView *madeView, QWidget *parent = nullptr);
    ~WebPageViewForm() override;

    // A view as the form shows it, page and settings included, not in any window yet.
    static CustomWebEngineView *makeView();
    // The size the form's layout gives its view.
    static QSize viewSize();

    void startPageView(const QString &url);
    MinorTypeEnum type() const { return m_type; }
    QString pageUrl() const { return m_url; }
    CustomWebEngineView *view() const { return m_view; }

    // What the back button does: the page's own back, nothing, or load an address of the view's history.
    enum class BackAction : int
    {
        PageBack,
        None,
        Load,
    };
    struct BackStep
    {
        BackAction action = BackAction::None;
        QUrl url;
    };
    static BackStep backStep(bool pageBackEnabled, const QList<QUrl> &history, const QUrl &current);

signals:
    void signal_webPageClosed(MinorTypeEnum type, QString url);

public slots:
    void on_btnBack_clicked();
    void slot_onLoadFinished(bool ok);
    void slot_onUrlChanged(const QUrl &url);

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<Ui::WebPageViewForm> ui;
    QString m_url;
    MinorTypeEnum m_type;
    CustomWebEngineView *m_view = nullptr;
    bool m_attachPending = false;
    bool m_attachScheduled = false;

    void attachView();
};
