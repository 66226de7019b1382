// One class member's program for the end-to-end class test: logs in against the local API server, opens
// the role's real class window and runs the steps the test sends on stdin through the program's own slots.
#pragma once

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class BaseCourseMainWidget;
class ClassWidget;
class QPushButton;
class QSocketNotifier;
class WidgetClassRoom;
class TeacherVideoPlayerWidget;
class WidgetWhiteBoard;

struct DriverOptions
{
    QString role; // "teacher" or "student"
    QString userName;
    QString password;
    QString recordPath; // what this side shows after each step, as JSON
};

class ClassDriver : public QObject
{
    Q_OBJECT
public:
    explicit ClassDriver(DriverOptions options, QObject *parent = nullptr);
    ~ClassDriver() override;

    // Logs in and opens the main window, which enters the class named in dev_config.ini.
    bool start(QString *error);
    // The line of the dispatcher's "command senders" log, kept by the driver's message handler.
    static void noteLogLine(const QString &line);

private:
    void onStdin();
    void answer(const QString &command, bool ok, const QJsonValue &detail);
    QJsonObject run(const QString &command, const QStringList &args, bool *ok);

    // ---- what this side shows ----
    QJsonObject joinState() const;
    QJsonObject boardState() const;
    QJsonObject observed() const;
    void record(const QString &step, const QJsonObject &state);

    // ---- actions, through the program's own slots ----
    QJsonObject drawStroke(const QString &colorName, int row);
    // A stroke drawn as a person draws it: the pen button, then a drag across the page.
    QJsonObject drawWithPen(const QString &colorName, int row);
    // A pen gesture of many points (more than one stroke message carries), back and forth over the page; the
    // answer has its path, in the page's fractions, and the points and units it added.
    QJsonObject drawLongStroke(const QString &colorName, int points);
    QJsonObject clickTool(const QString &objectName);
    // The text tool: a click on the page, the words typed, the tool's button again.
    QJsonObject writeText(const QString &colorName, const QString &text);
    // The board as the class window paints it, saved as <name>.png beside the record.
    QJsonObject boardPicture(const QString &name);
    // A helpdesk report about one member, through the helpdesk form.
    QJsonObject reportToHelpdesk(const QString &uid, const QString &text);
    // The window a class window button opens: its title, place, texts and close button, then closed by it.
    QJsonObject openPopup(const QString &buttonName);
    // The H5 courseware as the screen shows it, saved as <name>.png beside the record.
    QJsonObject coursewarePicture(const QString &name);
    // The whole class window, for a person to look at.
    QJsonObject windowPicture(const QString &name);
    // The title bar's maximise button: "max" or back to normal.
    QJsonObject setWindowSize(bool maximised);
    QJsonObject turnToPage(int page);
    // The page tool's buttons, back or on, until the board shows the page (1-based).
    QJsonObject showPage(int page);
    // The media channel drops the member and has it join again, as often as asked, as a flapping link does.
    QJsonObject flapMediaJoin(const QString &uid, int times);
    // A phrase of the chat panel, sent as a person sends it.
    QJsonObject sendChatPhrase(int row);
    QJsonObject setMicrophone(const QString &uid, bool enabled);
    QJsonObject setDrawing(const QString &uid, bool enabled);
    QJsonObject askDevices(const QString &uid);
    QJsonObject switchMode(int mode);
    QJsonObject giveFlower();
    // A kick-out in the class signed with a sender id the service is not known by.
    QJsonObject forgeKickOut(const QString &sender);
    QJsonObject playVideo(int row);
    QJsonObject closeVideo();
    QJsonObject videoState() const;
    TeacherVideoPlayerWidget *openTeacherPlayer() const;
    QJsonObject selectTile(const QString &uid, bool on);
    QJsonObject praise(const QString &uid);
    QJsonObject endClass();
    // The title bar's close button with its question answered 确定, as a member leaves the class; then the
    // lesson card's 上课, as the member enters it again.
    QJsonObject leaveClass();
    QJsonObject enterClassAgain();
    void watchClassWindow();
    // Answers the enlarge-video guide as a person would, when it is up.
    void dismissGuide();
    // Every tile of the class window: joined, picture muted, alert text, praise count.
    QJsonObject tileStates() const;

    QPushButton *toolButton(const QString &objectName) const;
    ClassWidget *classWindow() const;
    WidgetWhiteBoard *board() const;
    bool isTeacher() const { return m_options.role == QLatin1String("teacher"); }

    DriverOptions m_options;
    std::unique_ptr<BaseCourseMainWidget> m_main;
    QPointer<WidgetClassRoom> m_room;
    QSocketNotifier *m_stdin = nullptr;
    QJsonObject m_records;
    QStringList m_presenceLeft; // members whose MQTT presence said they left
    QStringList m_presenceJoined;
    QStringList m_deviceReports; // senders of device answers received
    QStringList m_erasesReceived; // "<sender> <page>" of every page erase received, in order
    QStringList m_wipesReceived; // those of them that wipe the page (no catch-up's manifest)
    QMap<QString, qint64> m_boardBytes; // bytes of the board messages received, by sender
    QStringList m_pageTurnsReceived; // "<sender> <page>" of every page turn received, in order
    QStringList m_mediaJoined; // members the media channel said joined, in order
    QStringList m_videoErrors; // what the teacher's class video player reported as failed
    bool m_classWindowClosed = false;
    QString m_classId; // the class this member entered
    QRect m_geometryBeforeMax; // where the window was before the driver maximised it
};
