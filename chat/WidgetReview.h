// A student's review of a finished class: one to five stars and a comment, saved through the REST service.
#pragma once

#include "widgets/BaseMainWidget.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace Ui {
class WidgetReview;
}
class BaseEntity;
class EntityNetworkReplyHolder;
class QPlainTextEdit;
class QPushButton;

class WidgetReview : public BaseMainWidget
{
    Q_OBJECT
public:
    static constexpr int kStars = 5;

    explicit WidgetReview(QWidget *parent = nullptr);
    ~WidgetReview() override;

    void setClassId(const QString &classId) { m_classId = classId; }
    QString classId() const { return m_classId; }
    // The stars chosen, 0 = none; the star buttons follow.
    void setScore(int score);
    int score() const { return m_score; }

    QList<QPushButton *> starButtons() const { return m_stars; }
    QPlainTextEdit *commentEdit() const;

public slots:
    void on_btnClose_clicked();
    void on_btnSubmit_clicked();
    void slot_onSuccess_saveComment(QString response);
    void slot_onFailure_saveComment(BaseEntity baseEntity);

private:
    QString m_classId;
    int m_score = 0;
    QPointer<EntityNetworkReplyHolder> m_saveReply;
    std::unique_ptr<Ui::WidgetReview> ui;
    QList<QPushButton *> m_stars;
};
