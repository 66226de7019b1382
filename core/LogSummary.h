// Keeps repeated log lines from flooding the log: a few lines per kind and sender each second pass,
// the rest are counted and written as one summary line.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QTimer;

class LogSummary : public QObject
{
    Q_OBJECT
public:
    // Lines of one kind and sender written in full in each second before they are only counted.
    static constexpr int kFullLinesPerSecond = 5;
    static constexpr qint64 kWindowMs = 1000;
    // Kinds tracked at once; beyond it the rest share one entry. Kinds come from outside too (message types).
    static constexpr int kMaxKinds = 64;
    // Senders of one kind tracked at once besides the known ones; beyond it the others of that kind share one entry,
    // so a flood of invented sender ids can neither grow the table nor take the entries of other kinds or of the
    // known senders.
    static constexpr int kSendersPerKind = 8;
    // The most entries the table can hold besides those of known senders.
    static constexpr int kMaxKeys = kMaxKinds * (kSendersPerKind + 1) + 1;

    // what names the lines in the summary ("received message"); level is the summary's level.
    explicit LogSummary(const QString &what, QtMsgType level = QtInfoMsg, QObject *parent = nullptr);
    ~LogSummary() override;

    // Senders that keep entries of their own in every kind (a class's teacher, members and services); replaces the
    // earlier list.
    void setKnownSenders(const QStringList &senders);

    // True when the caller should write its line for this kind and sender now; false when the line is
    // only counted. A window that ends with lines counted is reported by one summary line, at the
    // next line of that key or at the latest about a second later.
    bool admit(const QString &kind, const QString &sender);
    // Writes the summary of every key with counted lines and starts afresh.
    void flush();

    int trackedKeys() const;

private:
    struct Entry
    {
        qint64 windowStart = 0;
        int written = 0;
        int counted = 0;
        // Takes one of the kind's places for senders that are not known.
        bool unknownSender = false;
    };
    struct Kind
    {
        QHash<QString, Entry> senders;
        int unknownSenders = 0;
    };

    qint64 now() const;
    bool pass(const QString &kind, const QString &sender, Entry &entry, qint64 time);
    void report(const QString &kind, const QString &sender, const Entry &entry);
    bool pruneEnded(qint64 time);
    void pruneEndedOnce(qint64 time);
    void onFlushTimer();

    QString m_what;
    QtMsgType m_level;
    QSet<QString> m_known;
    QHash<QString, Kind> m_kinds;
    // The entry of kinds beyond kMaxKinds.
    Entry m_otherKinds;
    qint64 m_lastPruneMs = -1;
    QTimer *m_flushTimer = nullptr;
};
