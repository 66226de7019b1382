#include "signal/MqttInbox.h"

#include "core/RefusalLog.h"
#include "core/SenderId.h"

#include <QMutexLocker>

#include <iterator>

namespace {

// Share names: the teacher, a service id, a member, everyone outside a known class, and any sender while no class
// is known.
const QString kTeacherShare = QStringLiteral("t:");
const QString kServicePrefix = QStringLiteral("s:");
const QString kMemberPrefix = QStringLiteral("m:");
const QString kOutsideShare = QStringLiteral("o:");
const QString kSenderPrefix = QStringLiteral("u:");

// Arrivals are read on the library's thread, where a flood of refusals must not write a line each.
RefusalLog &refusals()
{
    // Never destroyed: a timer of the application may still reach it while the process exits.
    static auto *log = new RefusalLog(QStringLiteral("mqtt message dropped"));
    return *log;
}

} // namespace

MqttInbox::MqttInbox(int maxMessages, qint64 maxChars)
    : m_maxMessages(maxMessages)
    , m_maxChars(maxChars)
{ }

bool MqttInbox::changesState(int type)
{
    switch (type) {
    case 103: // enter and exit
    case 104:
    case 111: // presence
    case 112:
    case 113:
    case 130: // kick-out
    case 300: // strokes, pages, erase and clear, text, undo
    case 301:
    case 302:
    case 303:
    case 304:
    case 305:
    case 306:
    case 401: // shared desktop
    case 402: // function control
    case 410: // class mode
    case 685: // material switch
    case 702: // courseware step
        return true;
    default:
        return false;
    }
}

void MqttInbox::setClass(const QString &teacherUid, const QStringList &memberUids, const QStringList &serviceUids)
{
    QMutexLocker lock(&m_mutex);
    m_hasClass = true;
    m_teacher = teacherUid;
    m_members = QSet<QString>(memberUids.cbegin(), memberUids.cend());
    m_services.clear();
    for (const QString &uid : serviceUids) {
        if (!uid.isEmpty())
            m_services.insert(uid);
    }
}

void MqttInbox::clearClass()
{
    QMutexLocker lock(&m_mutex);
    m_hasClass = false;
    m_teacher.clear();
    m_members.clear();
    m_services.clear();
}

void MqttInbox::setOwnId(const QString &uid)
{
    QMutexLocker lock(&m_mutex);
    m_ownId = uid;
}

QString MqttInbox::shareOfLocked(const QString &sender) const
{
    if (!m_hasClass)
        return kSenderPrefix + sender;
    if (!sender.isEmpty() && sender == m_teacher)
        return kTeacherShare;
    if (m_services.contains(sender))
        return kServicePrefix + sender;
    if (m_members.contains(sender))
        return kMemberPrefix + sender;
    return kOutsideShare;
}

bool MqttInbox::fitsLocked(qint64 chars) const
{
    return m_count < m_maxMessages && m_chars + chars <= m_maxChars;
}

qint64 MqttInbox::weightLocked(const Share &share) const
{
    const qint64 count = qint64(share.ordinary.size() + share.state.size());
    return qMax(count * (m_maxChars / qMax(1, m_maxMessages)), share.chars);
}

MqttInbox::Share *MqttInbox::victimLocked(const QString &own, bool ownProtected)
{
    Share *victim = nullptr;
    qint64 most = -1;
    for (auto it = m_shares.begin(); it != m_shares.end(); ++it) {
        if (it.key() == own || it->protectedShare)
            continue;
        const qint64 weight = weightLocked(*it);
        if (weight > most) {
            most = weight;
            victim = &*it;
        }
    }
    // Teacher and service take room from anyone; others only from a sender holding more than they do.
    if (victim && !ownProtected) {
        const auto ownShare = m_shares.constFind(own);
        if (ownShare != m_shares.constEnd() && weightLocked(*ownShare) >= most)
            return nullptr;
    }
    return victim;
}

void MqttInbox::dropNewestLocked(Share &share)
{
    const bool state = share.ordinary.empty();
    std::deque<Queue::iterator> &entries = state ? share.state : share.ordinary;
    const Queue::iterator entry = entries.back();
    entries.pop_back();
    const qint64 chars = entry->arrival.text.size();
    share.chars -= chars;
    m_chars -= chars;
    --m_count;
    ++m_losses.dropped;
    m_losses.stateLost = m_losses.stateLost || state;
    const QString name = entry->share;
    m_queue.erase(entry);
    if (share.ordinary.empty() && share.state.empty())
        m_shares.remove(name);
}

bool MqttInbox::postTurnLocked()
{
    if (m_turnPosted)
        return false;
    m_turnPosted = true;
    return true;
}

bool MqttInbox::push(const QString &topic, const QString &text)
{
    Entry entry;
    entry.arrival = Arrival {topic, text, ImMsgParsing::parseMsg(text)};
    const ImMsgHeader &header = entry.arrival.parsed.header;
    // Before anything reads the sender (the shares here, presence and the dispatcher later): a sender the broker
    // could not have tied to one writer is nobody's, and its message is neither obeyed nor shown.
    if (!SenderId::isUsable(header.type, header.sender)) {
        refusals().refuse(QStringLiteral("the sender is not a plain user id"), [&] {
            return QStringLiteral("type %1 on topic %2 from %3")
                .arg(header.type)
                .arg(RefusalLog::printableExcerpt(topic, 128), SenderId::excerpt(header.sender));
        });
        QMutexLocker lock(&m_mutex);
        ++m_arrived;
        return false;
    }
    entry.state = changesState(header.type);
    const qint64 chars = text.size();

    QMutexLocker lock(&m_mutex);
    ++m_arrived;
    const QString &sender = entry.arrival.parsed.header.sender;
    if (!m_ownId.isEmpty() && sender == m_ownId)
        return false;
    entry.share = shareOfLocked(sender);
    const bool ownProtected = entry.share == kTeacherShare || entry.share.startsWith(kServicePrefix);
    if (chars <= m_maxChars) {
        while (!fitsLocked(chars)) {
            Share *victim = victimLocked(entry.share, ownProtected);
            if (!victim)
                break;
            dropNewestLocked(*victim);
        }
    }
    if (chars > m_maxChars || !fitsLocked(chars)) {
        ++m_losses.dropped;
        m_losses.stateLost = m_losses.stateLost || entry.state;
        // A turn reports the loss.
        return postTurnLocked();
    }
    const QString name = entry.share;
    const bool state = entry.state;
    m_queue.push_back(std::move(entry));
    Share &share = m_shares[name];
    share.protectedShare = ownProtected;
    (state ? share.state : share.ordinary).push_back(std::prev(m_queue.end()));
    share.chars += chars;
    m_chars += chars;
    ++m_count;
    return postTurnLocked();
}

bool MqttInbox::countOversized()
{
    QMutexLocker lock(&m_mutex);
    ++m_losses.oversized;
    return postTurnLocked();
}

void MqttInbox::beginTurn()
{
    QMutexLocker lock(&m_mutex);
    m_turnPosted = false;
}

bool MqttInbox::takeOne(Arrival &arrival)
{
    QMutexLocker lock(&m_mutex);
    if (m_queue.empty())
        return false;
    Entry &entry = m_queue.front();
    const auto it = m_shares.find(entry.share);
    // The oldest arrival in the inbox is the oldest of its share.
    if (it != m_shares.end()) {
        (entry.state ? it->state : it->ordinary).pop_front();
        it->chars -= entry.arrival.text.size();
        if (it->ordinary.empty() && it->state.empty())
            m_shares.erase(it);
    }
    m_chars -= entry.arrival.text.size();
    --m_count;
    arrival = std::move(entry.arrival);
    m_queue.pop_front();
    return true;
}

bool MqttInbox::needsTurn()
{
    QMutexLocker lock(&m_mutex);
    return !m_queue.empty() && postTurnLocked();
}

void MqttInbox::turnLost()
{
    QMutexLocker lock(&m_mutex);
    m_turnPosted = false;
}

MqttInbox::Losses MqttInbox::takeLosses()
{
    QMutexLocker lock(&m_mutex);
    const Losses losses = m_losses;
    m_losses = Losses();
    return losses;
}

int MqttInbox::pending() const
{
    QMutexLocker lock(&m_mutex);
    return m_count;
}

qint64 MqttInbox::arrived() const
{
    QMutexLocker lock(&m_mutex);
    return m_arrived;
}

int MqttInbox::shareCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_shares.size();
}
