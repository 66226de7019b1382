// One picture shown large on a dark panel, zoomed by buttons or the wheel; a click closes it.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class ShowEnlargeImage;
}

class ShowEnlargeImage : public QWidget
{
    Q_OBJECT
public:
    explicit ShowEnlargeImage(QWidget *parent = nullptr);
    ~ShowEnlargeImage() override;

    // Fits the picture to the window's width (never enlarges it); the caller shows the window.
    void showImage(const QString &filePath);
    double zoom() const { return m_zoom; }
    QString imagePath() const { return m_imagePath; }

public slots:
    void on_btnZoomIn_clicked();
    void on_btnZoomOut_clicked();
    void on_pushButton_clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void showScaled(const QSize &size);

    std::unique_ptr<Ui::ShowEnlargeImage> ui;
    QString m_imagePath;
    QImage m_image;
    double m_zoom = 1.0;
};
