// A dark prompt centred in its parent that closes itself after some seconds, optionally counting down.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class promptMessageWidget;
}
class QTimer;

class promptMessageWidget : public QWidget
{
    Q_OBJECT
public:
    promptMessageWidget(const QString &text, QWidget *parent, int seconds, bool showCountdown);
    ~promptMessageWidget() override;

    QString displayedText() const;

    // Length of one prompt second in milliseconds; tests shorten it.
    static int secondMs();
    static void setSecondMsForTesting(int ms);

public slots:
    void slot_countdown();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString countdownText() const;

    std::unique_ptr<Ui::promptMessageWidget> ui;
    QPointer<QWidget> m_mainWidget;
    QString m_text;
    int m_seconds = 0;
    bool m_showCountdown = false;
    QTimer *m_closeTimer = nullptr;
    QTimer *m_countdownTimer = nullptr;
};

// Shows a prompt that deletes itself when it closes.
promptMessageWidget *showPromptMessage(
    const QString &text, QWidget *parent, int seconds = 2, bool showCountdown = false);
