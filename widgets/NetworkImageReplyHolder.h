// Shows a remote picture in a label's style sheet: a loading picture first, then the picture or a failure picture.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class NetWorkDownloadReplyHolder;

// What the picture is shown in and how.
struct ImageTarget
{
    QWidget *label = nullptr;
    QString loadingImage;
    QString failureImage;
    QString sectionName;
    bool asBackground = false;
    bool centerCrop = false;
};

class NetworkImageReplyHolder : public QObject
{
    Q_OBJECT
public:
    // Listens to download, a sibling under the same parent that it does not own.
    NetworkImageReplyHolder(QObject *parent, NetWorkDownloadReplyHolder *download, const ImageTarget &target);
    ~NetworkImageReplyHolder() override;

    // url comes from a server or a peer: a web address is downloaded, and the holder of the
    // download, which lives as long as parent, is returned. A picture of the program's own folders
    // is shown at once; anything else shows the failure picture. Both answer null.
    static NetworkImageReplyHolder *downloadImage(QObject *parent, const QString &url, QWidget *label,
        const QString &sectionName, bool asBackground, bool centerCrop, const QString &failureImage,
        const QString &loadingImage);
    // An http or https URL with a host.
    static bool isWebAddress(const QString &value);
    // A resource, or an existing file in the program's download or screenshot folders.
    static bool isOwnPicture(const QString &path);

signals:
    void signal_onStart();
    void signal_onFinish();
    void signal_onSuccess(QString filePath);
    void signal_onFailure(int errorCode);

public slots:
    void slot_onStart();
    void slot_onFinish();
    void slot_onSuccess(QString url, QString filePath);
    void slot_onFailure(int errorCode);

private:
    QPointer<NetWorkDownloadReplyHolder> m_download;
    // A label may go before the download ends; its picture is then dropped.
    QPointer<QWidget> m_label;
    QString m_loadingImage;
    QString m_failureImage;
    QString m_sectionName;
    bool m_asBackground = false;
    bool m_centerCrop = false;
};
