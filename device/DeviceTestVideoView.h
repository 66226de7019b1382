// The camera preview of the device checks: shows the newest frame the engine hands to the view it
// was given for its video test.
#pragma once

#include <QImage>
#include <QWidget>

class DeviceTestVideoView : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceTestVideoView(QWidget *parent = nullptr);
    ~DeviceTestVideoView() override;

    QImage image() const { return m_image; }
    void clear();

public slots:
    // The engine's frame hand-off calls this slot by name.
    void setVideoImage(QImage image);

signals:
    void signal_firstFrame();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};
