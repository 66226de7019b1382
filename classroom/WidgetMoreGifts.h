// The teacher's "More gift" panel: a grid of the gift folder's pictures; a click picks that gift.
#pragma once

#include "widgets/BaseMainWidget.h"

#include <QMap>
#include <QMetaType>
#include <QString>

class QListWidget;
class QListWidgetItem;

// A gift kept in a grid item: its base name (the award id) and its picture file.
struct UserDataItem
{
    QString fileName;
    QString filePath;
};
Q_DECLARE_METATYPE(UserDataItem)

class WidgetMoreGifts : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit WidgetMoreGifts(QWidget *parent = nullptr);
    ~WidgetMoreGifts() override;

    // base name → file path; a later call replaces the grid, keeping its empty first cell.
    void setGiftFiles(const QMap<QString, QString> &files);

signals:
    void signal_sendGift(QString fileName, QString filePath);
    void signal_closeWidget();

private slots:
    void on_btnClose_clicked();
    void slot_onListWidgetItemClicked(QListWidgetItem *item);

private:
    QListWidget *m_list = nullptr;
    QMap<QString, QString> m_giftFiles;
};
