// A student's video tile, with the student tool bar and, for the teacher, the praise tip.
#pragma once

#include "classroom/WidgetVideoItem.h"

#include <QMetaType>

class QTimer;
class QTrophyTipsWidget;
class WidgetVideoToolStudentRole;

// Adds to the shared tile what only a student's tile has. Its audio, draw and trigger signals put
// the uid in front of the flag, whereas the tool bar's signals of the same names carry the flag
// alone, so a receiver serving several tiles can tell the students apart.
class WidgetVideoItemS : public WidgetVideoItem
{
    Q_OBJECT
public:
    static constexpr int kTipIntervalMs = 1000;
    static constexpr int kJoinWatchMs = 500;

    explicit WidgetVideoItemS(const ClassCapabilities &capabilities, QWidget *parent = nullptr);
    ~WidgetVideoItemS() override;

    void updateTools(bool hovered) override;
    void setAudioBtnEnabled(bool enabled) override;
    void updateVideoAudioBtnStatus() override;
    void switchSmallVideo() override;
    void setSelectEnabled(bool enabled);
    void setZoomChecked(bool checked);
    void setVideoChecked(bool checked);

    // This pointer and the ones below are lent, not handed over, and they start out null.
    WidgetVideoToolStudentRole *tool() const { return m_tool; }
    QTimer *tipTimer() const { return m_tipTimer; }
    QTimer *joinWatchTimer() const { return m_joinWatchTimer; }
    QTrophyTipsWidget *tipWidget() const { return m_tipWidget; }
    int tipTick() const { return m_tipTick; }

signals:
    void signal_setEnableAudio(QString uid, bool enable);
    void signal_setEnableDraw(QString uid, bool enable);
    void signal_setEnableTrigger(QString uid, bool enable);
    // Both switch signals pass the tile itself, so a receiver that keeps the pointer must not use
    // it after the tile is gone.
    void signal_switchBigVideo(WidgetVideoItem *widget);
    void signal_switchSmallVideo(WidgetVideoItem *widget);
    void signal_clickePraise(Utility::UserInfo info);

public slots:
    void slot_setEnableAudio(bool bEnable);
    void slot_setEnableDraw(bool bEnable);
    void slot_setEnableVideo(bool bEnable);
    void slot_setEnableTrigger(bool bEnable);
    void slot_switchSmallVideo();
    void slot_switchBigVideo();
    void slot_clickePraise();
    void slot_fromWidgetToolMsg();
    void priseTipShowTimeout();
    void priseTipMovingShowTimeout();
    void slot_fromTrophyTipsWidgetPressMsg();
    void findStudentJoinStatusTimeOut();
    void mouseOut() override;

protected:
    // The tool bar's showSwitches() takes the same pair of rows and touches only the switches
    // whose values differ between them, so two equal rows change nothing there.
    void showMember(const ClassMember &row, const ClassMember &before) override;

private:
    void resetPraiseTip();
    void endPraiseTip();
    // The praise tip hidden and its timers stopped.
    void stopPraiseTip();

    WidgetVideoToolStudentRole *m_tool = nullptr;
    int m_tipLimit = 5;
    // Starts at -1, which is below zero and so differs from a tick count that has begun at 0.
    int m_tipTick = -1;
    QTimer *m_tipTimer = nullptr;
    QTrophyTipsWidget *m_tipWidget = nullptr;
    QTimer *m_tipMotionTimer = nullptr;
    QTimer *m_joinWatchTimer = nullptr;
};

// The praise signal carries the member by value.
Q_DECLARE_METATYPE(Utility::UserInfo)
