// A resizable window for an H5 page or a video, tagged with a class id; with the media flag the page may use
// the microphone and camera.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QVBoxLayout;
class QWebEngineView;
class WebEnginePageBase;
class WebEnginePageEx;

namespace Ui {
class WebVideoPlayForm;
}

class WebVideoPlayForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinWidth = 1024;
    static constexpr int kMinHeight = 666;

    WebVideoPlayForm(const QString &classId, bool media, QWidget *parent = nullptr);
    ~WebVideoPlayForm() override;

    void loadUrl(const QString &url);

    QString url() const { return m_url; }
    QString classId() const { return m_classId; }
    bool hasMedia() const { return m_media; }
    QWebEngineView *view() const { return m_view; }
    // Only with the media flag.
    WebEnginePageEx *mediaPage() const { return m_page; }

signals:
    void signal_pageViewFormClosed(QString classid);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::WebVideoPlayForm> ui;
    QString m_url;
    QString m_classId;
    bool m_media = false;
    QWebEngineView *m_view = nullptr;
    QVBoxLayout *m_layout = nullptr;
    WebEnginePageEx *m_page = nullptr;
    WebEnginePageBase *m_plainPage = nullptr; // without the media flag
};
