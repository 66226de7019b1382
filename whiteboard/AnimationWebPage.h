// The web side of the H5 courseware view: the widget the lesson's player runs in and the page bridge it
// talks to. The program installs the web engine's implementation; without one the view shows no page.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QWidget;

class AnimationWebPage : public QObject
{
    Q_OBJECT
public:
    explicit AnimationWebPage(QObject *parent = nullptr)
        : QObject(parent)
    { }

    // The widget showing the page, a child of the view.
    virtual QWidget *widget() const = 0;
    virtual void load(const QUrl &url) = 0;
    // Prepares the resource JSON the player asks for; the lesson file's text, empty when unreadable.
    virtual QString loadLessonJson(const QString &path, const QString &materialId) = 0;
    // Whether the player has loaded its resources.
    virtual bool isPageLoaded() const = 0;
    // Kept until the player has loaded its resources; a newer message replaces it.
    virtual void cacheMessage(const QString &message) = 0;
    virtual void sendMessage(const QString &message) = 0;

signals:
    // The compact JSON of a page trigger's data, for the class.
    void signal_webPageTrigger(const QString &msg);
    // The player has loaded its resources.
    void signal_loadResourceFinished();
    void loadFinished(bool ok);
    void loadProgress(int progress);
};
