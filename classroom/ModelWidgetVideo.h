// A student's award tile: the class video item above a strip with the name and praise count. In the
// teacher role a left click selects or deselects the student for the next award.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class ModelWidgetVideo;
}

class ModelWidgetVideo : public QWidget
{
    Q_OBJECT
public:
    // Only the teacher picks tiles; a student's tiles stay as they are when clicked.
    explicit ModelWidgetVideo(bool selectable, QWidget *parent = nullptr);
    ~ModelWidgetVideo() override;

    void addVideoItem(QWidget *item);
    void setNickname(const QString &name);
    void setPraiseCount(int count);
    void setUid(const QString &uid) { m_uid = uid; }
    QString uid() const { return m_uid; }
    // Only the teacher role selects; in the student role it changes nothing.
    void setSelected(bool flag);
    bool isSelected() const { return m_selected; }

signals:
    void signal_isSelect(QString _uid, bool flag);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<Ui::ModelWidgetVideo> ui;
    QString m_uid;
    const bool m_selectable;
    bool m_selected = true;
};
