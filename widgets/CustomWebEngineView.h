// A web view that loads pages opened in a new tab or window in itself, remembering where it was for the back button.
#pragma once

#include <QList>
#include <QUrl>
#include <QWebEngineView>

class CustomWebEngineView : public QWebEngineView
{
    Q_OBJECT
public:
    explicit CustomWebEngineView(QWidget *parent = nullptr);
    ~CustomWebEngineView() override;

    QList<QUrl> historyUrls() const { return m_historyUrls; }

public slots:
    void slot_onUrlChanged(const QUrl &url);

protected:
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override;

private:
    QList<QUrl> m_historyUrls;
};
