// A small twelve-frame spinner that ends on a failure or success picture.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class LoadingIconWidget;
}
class QTimer;

class LoadingIconWidget : public QWidget
{
    Q_OBJECT
public:
    LoadingIconWidget(const QString &failureImage, const QString &successImage, QWidget *parent = nullptr);
    ~LoadingIconWidget() override;

    // 0 spins, 1 failed, 2 succeeded; other values are ignored.
    void setLoadingState(int state);

    bool isSpinning() const;
    QString frameStyleSheet() const;

    // Milliseconds between frames; tests shorten it.
    static int tickMs();
    static void setTickMsForTesting(int ms);

public slots:
    void slot_showLoadingImage();

private:
    void finish(const QString &image);

    std::unique_ptr<Ui::LoadingIconWidget> ui;
    QString m_failureImage;
    QString m_successImage;
    QTimer *m_timer = nullptr;
    int m_frame = 0;
};
