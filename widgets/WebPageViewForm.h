// The home page's content window: one H5 page with a back button, tagged with its content entry.
#pragma once

#include "widgets/MinorTypeEnum.h"

#include <QList>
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
    ~WebPageViewForm() override;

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
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<Ui::WebPageViewForm> ui;
    QString m_url;
    MinorTypeEnum m_type;
    CustomWebEngineView *m_view = nullptr;
};
