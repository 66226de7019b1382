// The home page's rotating banner: its pictures one after another, each fading into the next, with rounded corners.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QStringList>

class QPropertyAnimation;
class QTimer;

class AnimationBanner : public QLabel
{
    Q_OBJECT
public:
    static constexpr int kChangeIntervalMs = 4000;
    static constexpr int kFadeMs = 1500;
    static constexpr int kCornerRadius = 30;

    explicit AnimationBanner(QWidget *parent = nullptr);
    ~AnimationBanner() override;

    void addImage(const QString &path);
    // From the first picture; with fewer than two pictures no timer runs (one picture is shown still).
    void start();
    // A running fade completes; the pictures stay on screen.
    void stop();
    bool isRunning() const;

    // A copy of the picture with a one-bit mask of rounded corners; a null picture stays null.
    static QPixmap roundedPixmap(const QPixmap &picture, int radius = kCornerRadius);

    // Seen by tests, which drive the change slot themselves.
    QTimer *changeTimer() const { return m_changeTimer; }
    QPropertyAnimation *opacityAnimation() const { return m_opacityAnimation; }
    int imageIndex() const { return m_index; }
    const QPixmap &currentPixmap() const { return m_currentPixmap; }
    const QPixmap &nextPixmap() const { return m_nextPixmap; }
    double imageOpacity() const;

public slots:
    void onImageChangeTimeout();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_images;
    QTimer *m_changeTimer = nullptr;
    int m_index = 0;
    QPixmap m_currentPixmap; // fading out
    QPixmap m_nextPixmap; // underneath, fading in
    QPropertyAnimation *m_opacityAnimation = nullptr;
};
