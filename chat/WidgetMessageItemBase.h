// Base of every chat row: head picture, name, time, text, and a picture that opens large on a double click.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class NetworkImageReplyHolder;
class QLabel;

class WidgetMessageItemBase : public QWidget
{
    Q_OBJECT
public:
    // The width a message label takes at least and at most (the rows' forms).
    static constexpr int kMinTextWidth = 30;
    static constexpr int kMaxTextWidth = 184;

    explicit WidgetMessageItemBase(QWidget *parent = nullptr);
    ~WidgetMessageItemBase() override;

    void setHead(const QString &url, QLabel *label);
    // pickedByUser: a file the user chose to send, not a value from a server or a peer.
    void setPicture(const QString &url, QLabel *label, QWidget *row, bool pickedByUser = false);
    // Texts are shown as they are, never as markup; the label grows with the text up to its maximum width.
    void setText(const QString &text, QLabel *label, QWidget *row, int extraHeight);
    void setTime(QLabel *label);
    void setName(const QString &name, QLabel *label);

    // The URL of the picture, or the local file once it is there.
    QString picturePath() const { return m_picturePath; }
    QLabel *pictureLabel() const { return m_pictureLabel; }

public slots:
    void slot_onStart_getChatPicFilePath();
    void slot_onSuccess_getChatPicFilePath(QString filePath);
    void slot_onFailure_getChatPicFilePath();
    void slot_onFinish_getChatPicFilePath();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_picturePath;
    QPointer<NetworkImageReplyHolder> m_pictureHolder;
    QLabel *m_pictureLabel = nullptr;
};
