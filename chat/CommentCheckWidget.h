// The parent identity check in front of the student's helpdesk form: three random digits shown as capital
// numerals are typed as plain digits on the dialog's own keypad; a wrong entry shakes the picture.
// A nudge for the child to fetch a parent, not an access control.
#pragma once

#include <QDialog>

#include <array>
#include <functional>

#include <memory>

class FrameLess;
namespace Ui {
class CommentCheckWidget;
}
class QLabel;
class QPushButton;
class QWidget;
namespace platform {
class ISoundPlayer;
}

class CommentCheckWidget : public QDialog
{
    Q_OBJECT
public:
    // Answers exec in place of the modal loop; an empty handler restores it.
    using ExecHandler = std::function<int(CommentCheckWidget *)>;

    static constexpr int kShakeIntervalMs = 20;
    static constexpr int kRestX = 40;

    explicit CommentCheckWidget(QWidget *parent);
    ~CommentCheckWidget() override;

    int exec() override;

    static void setExecHandler(ExecHandler handler);

    static QString capitalNumeral(int digit);
    // The three digits drawn from a seed, in order.
    static std::array<int, 3> drawDigits(quint32 seed);
    // The sound played as the dialog opens, beside the program unless another file is set (empty: beside).
    static QString soundPath();
    static void setSoundPath(const QString &path);

    std::array<int, 3> digits() const { return {m_digit1, m_digit2, m_digit3}; }
    QLabel *keysLabel() const;
    QList<QLabel *> echoLabels() const;
    QPushButton *delButton() const;
    QPushButton *keyButton(int digit) const;
    QWidget *bigPic() const;
    int shakeTimerId() const { return m_shakeTimerId; }
    platform::ISoundPlayer *soundPlayer() const { return m_sound; }

public slots:
    void on_delBtn_clicked();
    void on_closeBtn_clicked();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void generateDigits();
    void inputDigit(const QString &digit);
    void checkDigits();
    void startShake();
    void playSound();

    int m_digit1 = 0;
    int m_digit2 = 0;
    int m_digit3 = 0;
    std::unique_ptr<Ui::CommentCheckWidget> ui;
    FrameLess *m_frameLess = nullptr;
    int m_shakeTimerId = 0;
    int m_shakeX = kRestX;
    int m_shakeTick = 0;
    bool m_shakeLeft = false;

    platform::ISoundPlayer *m_sound = nullptr;
    QList<QPushButton *> m_keys;
};
