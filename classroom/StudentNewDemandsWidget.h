// The note that announces a student's new wishes to the teacher once, with a tag and a "noted" button.
#pragma once

#include <QVector>
#include <QWidget>

#include <memory>

class QLabel;

namespace Ui {
class StudentNewDemandsWidget;
}

// Frameless and translucent: drawn inside the class window, which creates it and removes it once noted.
// GUI thread only.
class StudentNewDemandsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StudentNewDemandsWidget(QWidget *parent = nullptr);
    ~StudentNewDemandsWidget() override;

    // Items 1 to 3 fill the rows and show their bullets; further items are ignored.
    void setDemands(const QVector<QString> &demands);
    // The list last given, whole.
    QVector<QString> demands() const { return m_demands; }

signals:
    void signal_NewDemandWidgetClosed();

private slots:
    void on_btnNoted_clicked();

private:
    std::unique_ptr<Ui::StudentNewDemandsWidget> ui;
    QLabel *m_dots[3] = {};
    QLabel *m_messages[3] = {};
    QVector<QString> m_demands;
};
