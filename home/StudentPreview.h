// Stand-in for the old lesson preview window until it is built: a top-level window naming the lesson and
// the tabs its materials would fill, reporting its close with the class id.
#pragma once

#include "net/OldPreviewMaterials.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;

class StudentPreview : public QWidget
{
    Q_OBJECT
public:
    explicit StudentPreview(QWidget *parent = nullptr);

    // source 0 (the home page) leaves closing to the receiver of signalPreviewClosed; other sources close
    // the window themselves.
    void setCourseInfo(const QString &classId, const OldPreviewMaterials &materials, int source);
    QString classId() const { return m_classId; }
    int source() const { return m_source; }
    const OldPreviewMaterials &materials() const { return m_materials; }
    // Object names of the tabs the materials fill, in the window's order.
    QStringList tabNames() const { return m_tabs; }

signals:
    void signalPreviewClosed(QString classId);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void onCloseClicked();

    QLabel *m_title = nullptr;
    QLabel *m_tabList = nullptr;
    QString m_classId;
    int m_source = 0;
    OldPreviewMaterials m_materials;
    QStringList m_tabs;
    bool m_closeReported = false;
};
