// One preset phrase of a chat panel: its text and a radio button; pressing the text chooses it too.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class WidgetCommonExpression;
}
class QLabel;
class QRadioButton;

class WidgetCommonExpression : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetCommonExpression(QWidget *parent = nullptr);
    ~WidgetCommonExpression() override;

    void setContent(const QString &text, int id);
    QString text() const;
    int id() const { return m_id; }
    bool isChecked() const;
    void setChecked(bool checked);

    QLabel *label() const;
    QRadioButton *radio() const;

signals:
    void signal_radioBtn(int id);

public slots:
    void on_radioBtnExpress_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::WidgetCommonExpression> ui;
    int m_id = -1;
};
