/* The broker's part in who sent a message: a mosquitto 2.0 plugin that lets a user in with any of its live
 * sessions and only under one of its own client ids, drops a connection whose session ended, and refuses a
 * message on the class, peer, server and heartbeat topics whose "sender" is not the id bound to the writer's user
 * (checked where the broker asks for write access) or that carries MQTT 5 properties or comes with QoS 0, which our
 * programs never send, and a member's message beyond the bytes a member may send a second. The API server writes
 * the binding file and signals the broker to reload (SIGHUP).
 *
 * A bound user's will is never sent: mosquitto hands a will to no check but the write check, and counts neither
 * its properties nor, at QoS 0, its bytes in what it holds for a member who does not read. The will only tells
 * the plugin that the connection ended without a DISCONNECT (a clean DISCONNECT takes it away): the plugin then
 * sends the member's leave itself, a fixed small message (type 112, QoS 1, no properties, from the id the
 * connection was let in with) on each class topic the connection wrote on. When the broker itself stops (SIGTERM,
 * SIGINT), mosquitto sends every connection's will with no disconnect event first: the plugin refuses them all
 * and sends no leave, since nobody left (see watch_stop()).
 *
 * A session that ends takes its own connection along, by its client id: a newer login of the same user with
 * another session stays.
 *
 * A user has one connection (the client id is the user's): a newer one takes the older one's place. The will
 * of the connection so replaced is not sent (the user has not left). When the newer one came with another
 * session (another device), the older connection is told with a DISCONNECT "administrative action" (MQTT 5), and
 * while the newer connection lasts the older session does not get in again: that device's program takes the
 * DISCONNECT as the account being in use elsewhere, instead of taking the broker back and being thrown off in
 * turn, over and over.
 *
 * Options:
 *   plugin_opt_bindings <file>        users, their ids and session hashes (see sender_rules.h)
 *   plugin_opt_unchecked_unbound true
 *                                     a broker that lets clients in without a binding (anonymous ones:
 *                                     a test stand-in only) takes their messages unchecked; otherwise
 *                                     a client without a binding writes no classroom message */
#include "sender_rules.h"

#include <mosquitto.h>
#include <mosquitto_broker.h>
#include <mosquitto_plugin.h>

#include <openssl/rand.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Only the broker's entry points leave the module. */
#define PELTO_EXPORT __attribute__((visibility("default")))

/* Refusal lines: a burst of this many, then this many a second, for logins and for messages each, so
 * that a client trying again and again cannot fill the broker's log. */
enum
{
    kLogBurst = 60,
    kLogPerSecond = 5,
    /* Names, ids and topics in a line are cut to this many bytes: a client chooses them. */
    kLogField = 64,
    /* Skipped binding lines named one by one at a reload; the rest are counted. */
    kLoggedSkips = 10,
    /* Class topics a user's connection wrote on, remembered for its leave (see struct connection). */
    kWrittenTopics = 4,
};

/* What a member (a user of the student or teacher form) may publish on our topics: this many bytes a second,
 * and this many at once after a quiet spell. Far above what a class sends (strokes within the board's allowance of
 * 2,000 points a second, texts, presence answers, pictures by their address, catch-ups paced by that allowance),
 * far below what lets one member fill the queue the broker keeps for a classmate on a slow line: a reader of
 * 1 MB/s keeps up with two such senders, and the burst is an eighth of that queue. */
static const double kSendBytesPerSecond = 256.0 * 1024;
static const double kSendBurstBytes = 2.0 * 1024 * 1024;

/* The class topic every member writes on when joining, where her leave goes. */
static const char kClassTopicPrefix[] = "tp/pelto/signal/channel/";
/* The refusal of a publish that carries MQTT 5 properties, of one with QoS 0 and of a member's message beyond
 * her allowance, in the words of the sender rules' reasons. */
static const char kPropertiesWhy[] = "MQTT 5 properties";
/* A QoS 0 message is handed to a client that does not read without a bound on the bytes (mosquitto counts
 * them only by number), and our programs publish and subscribe with QoS 1 (their wills alone are QoS 0). */
static const char kQos0Why[] = "QoS 0";
static const char kTooMuchWhy[] = "more than 262144 bytes a second";
/* The user name a connection gets from the plugin once it has ended: a will mosquitto sends later (after a
 * delay its client asked for) is known by it, and no ACL line can name it. */
static const char kEndedUser[] = "\001pelto: ended";

struct log_budget
{
    double tokens;
    double last; /* seconds, monotonic */
    unsigned long left_out;
    const char *what;
};

static mosquitto_plugin_id_t *s_identifier;
static char *s_bindingsPath;
static bool s_uncheckedUnbound;
static struct pelto_bindings s_bindings;
static struct log_budget s_loginLines = {kLogBurst, -1, 0, "login"};
static struct log_budget s_messageLines = {kLogBurst, -1, 0, "message"};

/* The connection of a user that holds the broker, and the sessions it keeps out. The pointers are only
 * compared, never followed: an entry goes with the broker's disconnect event of its connection. */
struct connection
{
    char *user;
    const struct mosquitto *live; /* the latest connection to log in; NULL once it is gone */
    char *live_id; /* its client id */
    char *live_session; /* the session hash that let it in */
    char *live_uid; /* the id it was let in with */
    /* Sessions of other devices whose connections the live one replaced: kept out while it lasts. */
    char *kept_out[PELTO_MAX_SESSIONS];
    size_t kept_out_count;
    /* Class topics the user's connection wrote on (the newest few): the broker let them through its ACL file,
     * so the member's leave goes there when the connection ends without a DISCONNECT. */
    char *written[kWrittenTopics];
    size_t written_count;
};

static struct connection *s_connections;
static size_t s_connectionCount;
static size_t s_connectionCapacity;
/* The connection a login is taking the place of, from that login until the broker has closed it (the broker
 * does so within the login's own handling), and the login's connection. */
static const struct mosquitto *s_replaced;
static const struct mosquitto *s_replacer;
static char *s_replacedUser;
/* The connection whose end the broker is handling (from its disconnect event to its will's write check, in
 * the same call of the broker): the id it was let in with and the class topics it wrote on, for its leave. */
struct leaving
{
    const struct mosquitto *client;
    char *user;
    char *uid;
    char *topics[kWrittenTopics];
    size_t topic_count;
};
static struct leaving s_leaving;

static void forget_leaving(void)
{
    free(s_leaving.user);
    free(s_leaving.uid);
    for (size_t i = 0; i < s_leaving.topic_count; ++i)
        free(s_leaving.topics[i]);
    memset(&s_leaving, 0, sizeof(s_leaving));
}

static void forget_replaced(void)
{
    s_replaced = NULL;
    s_replacer = NULL;
    free(s_replacedUser);
    s_replacedUser = NULL;
}

static double now_seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Whether one more refusal line may be written now; the first one after a quiet spell says how many were
 * left out. */
static bool may_log(struct log_budget *budget)
{
    const double now = now_seconds();
    if (budget->last >= 0) {
        budget->tokens += (now - budget->last) * kLogPerSecond;
        if (budget->tokens > kLogBurst)
            budget->tokens = kLogBurst;
    }
    budget->last = now;
    if (budget->tokens < 1) {
        ++budget->left_out;
        return false;
    }
    budget->tokens -= 1;
    if (budget->left_out > 0) {
        mosquitto_log_printf(MOSQ_LOG_WARNING, "pelto: %lu %s refusals were not logged (more than %d a second)",
            budget->left_out, budget->what, kLogPerSecond);
        budget->left_out = 0;
    }
    return true;
}

/* A client-chosen text made fit for one log line: printable ASCII, at most kLogField bytes, "..." when cut. */
static const char *excerpt(const char *text, char *buffer, size_t capacity)
{
    if (!text)
        return "?";
    size_t n = 0;
    for (; text[n] && n < (size_t)kLogField && n + 4 < capacity; ++n) {
        const unsigned char c = (unsigned char)text[n];
        buffer[n] = c >= 0x20 && c < 0x7f ? (char)c : '?';
    }
    if (text[n]) {
        memcpy(buffer + n, "...", 3);
        n += 3;
    }
    buffer[n] = '\0';
    return buffer;
}

struct skip_log
{
    size_t count;
};

static void log_skipped_line(void *context, size_t line, const char *why)
{
    struct skip_log *log = context;
    if (++log->count <= (size_t)kLoggedSkips)
        mosquitto_log_printf(
            MOSQ_LOG_WARNING, "pelto: skipped line %zu of the bindings %s: %s", line, s_bindingsPath, why);
}

static void log_refused_message(
    const struct mosquitto *client, const char *user, const char *uid, const char *topic, const char *why)
{
    if (!may_log(&s_messageLines))
        return;
    char id[kLogField + 4];
    char name[kLogField + 4];
    char where[kLogField + 4];
    mosquitto_log_printf(MOSQ_LOG_WARNING, "pelto: refused a message of %s (user %s, id %s) on %s: %s",
        excerpt(mosquitto_client_id(client), id, sizeof(id)), user ? excerpt(user, name, sizeof(name)) : "anonymous",
        uid ? uid : "none", excerpt(topic, where, sizeof(where)), why);
}

static struct connection *find_connection(const char *user)
{
    for (size_t i = 0; user && i < s_connectionCount; ++i) {
        if (strcmp(s_connections[i].user, user) == 0)
            return &s_connections[i];
    }
    return NULL;
}

/* A connection a reload found without its session, dropped right after it (see on_tick()). */
struct pending_drop
{
    char *user;
    /* The connection, compared only: the one login of the user let in without a look at its password until
     * then. Its entry goes with the broker's disconnect event of it. */
    const struct mosquitto *client;
    char *client_id; /* its client id, which the drop goes by */
};

static struct pending_drop *s_drops;
static size_t s_dropCount;
static size_t s_dropCapacity;

static void free_drop(struct pending_drop *drop)
{
    free(drop->user);
    free(drop->client_id);
}

/* Drops the user's connection because its session ended, as when a connection breaks: the class hears the
 * member's leave (see on_disconnect()). Mosquitto sets its ACL file aside while a plugin reloads, and would
 * refuse the leave's delivery then, so the drop waits for the broker's next tick, right after the reload, when
 * the fresh ACL file decides who reads it. That connection alone: a login of the same user in between (another
 * session, let in by its password) stays. */
static void drop_connection(const char *user, const struct mosquitto *client, const char *clientId)
{
    if (!client || !clientId)
        return; /* no connection of the user is known: nothing to drop */
    if (s_dropCount == s_dropCapacity) {
        const size_t capacity = s_dropCapacity ? 2 * s_dropCapacity : 8;
        struct pending_drop *grown = realloc(s_drops, capacity * sizeof(*grown));
        if (!grown) {
            mosquitto_kick_client_by_clientid(clientId, true); /* out of memory: at least the connection goes */
            return;
        }
        s_drops = grown;
        s_dropCapacity = capacity;
    }
    struct pending_drop *drop = &s_drops[s_dropCount];
    memset(drop, 0, sizeof(*drop));
    drop->user = strdup(user);
    drop->client = client;
    drop->client_id = strdup(clientId);
    if (!drop->user || !drop->client_id) {
        free_drop(drop);
        mosquitto_kick_client_by_clientid(clientId, true);
        return;
    }
    ++s_dropCount;
}

/* The connection is gone: it needs no drop any more, and its pointer may come back as another connection's. */
static void forget_drop(const struct mosquitto *client)
{
    for (size_t i = 0; i < s_dropCount;) {
        if (s_drops[i].client == client) {
            free_drop(&s_drops[i]);
            s_drops[i] = s_drops[--s_dropCount];
        } else {
            ++i;
        }
    }
}

/* Whether this is the connection of a user a reload is about to drop. */
static bool is_pending_drop(const char *user, const struct mosquitto *client)
{
    for (size_t i = 0; client && i < s_dropCount; ++i) {
        if (s_drops[i].client == client && strcmp(s_drops[i].user, user) == 0)
            return true;
    }
    return false;
}

/* The broker's own stop. Mosquitto 2.0.11 stops on SIGTERM or SIGINT and then sends the will of every
 * connection still there, each through the write check alone, with no disconnect event first and no event of
 * the stop itself. The members have not left (the broker went away: their programs show a lost link and come
 * back with it), so the plugin learns of the stop from the signal: once the broker runs, its handlers of the two
 * signals get one of the plugin's in front, which notes the stop and calls the broker's. From then on a bound
 * user's write is refused: the will, or a message the broker reads in its last round, which nobody would
 * receive. */
static volatile sig_atomic_t s_stopping;
static bool s_stopWatched;
static struct sigaction s_brokerOnTerm;
static struct sigaction s_brokerOnInt;
static bool s_stopLogged;

static void on_stop_signal(int sig, siginfo_t *info, void *context)
{
    s_stopping = 1;
    const struct sigaction *broker = sig == SIGTERM ? &s_brokerOnTerm : &s_brokerOnInt;
    if (broker->sa_flags & SA_SIGINFO) {
        broker->sa_sigaction(sig, info, context);
    } else if (broker->sa_handler == SIG_DFL) {
        signal(sig, SIG_DFL);
        raise(sig);
    } else if (broker->sa_handler != SIG_IGN) {
        broker->sa_handler(sig);
    }
}

static void watch_stop(void)
{
    struct sigaction mine;
    memset(&mine, 0, sizeof(mine));
    mine.sa_sigaction = on_stop_signal;
    sigemptyset(&mine.sa_mask);
    sigaddset(&mine.sa_mask, SIGTERM);
    sigaddset(&mine.sa_mask, SIGINT);
    mine.sa_flags = SA_SIGINFO | SA_RESTART;
    s_stopWatched = true;
    if (sigaction(SIGTERM, NULL, &s_brokerOnTerm) != 0 || sigaction(SIGINT, NULL, &s_brokerOnInt) != 0
        || sigaction(SIGTERM, &mine, NULL) != 0 || sigaction(SIGINT, &mine, NULL) != 0) {
        mosquitto_log_printf(MOSQ_LOG_WARNING,
            "pelto: the broker's stop cannot be watched: its members' wills may "
            "be sent when it stops");
    }
}

/* Gives the broker its own handlers back (the plugin's code goes with its unloading). */
static void unwatch_stop(void)
{
    if (!s_stopWatched)
        return;
    struct sigaction now;
    if (sigaction(SIGTERM, NULL, &now) == 0 && (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == on_stop_signal)
        sigaction(SIGTERM, &s_brokerOnTerm, NULL);
    if (sigaction(SIGINT, NULL, &now) == 0 && (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == on_stop_signal)
        sigaction(SIGINT, &s_brokerOnInt, NULL);
    s_stopWatched = false;
}

static int on_tick(int event, void *event_data, void *userdata)
{
    (void)event;
    (void)event_data;
    (void)userdata;
    forget_leaving();
    /* The broker's handlers are in place once it ticks. */
    if (!s_stopWatched)
        watch_stop();
    if (s_dropCount == 0)
        return MOSQ_ERR_SUCCESS;
    struct pending_drop *drops = s_drops;
    const size_t count = s_dropCount;
    s_drops = NULL;
    s_dropCount = 0;
    s_dropCapacity = 0;
    for (size_t i = 0; i < count; ++i) {
        /* Still there (its disconnect would have taken the entry), and its client id is its own: unless a newer
         * connection of the user has taken that id over since, the drop goes by it. */
        const struct connection *c = find_connection(drops[i].user);
        const bool takenOver
            = c && c->live && c->live != drops[i].client && c->live_id && strcmp(c->live_id, drops[i].client_id) == 0;
        if (!takenOver)
            mosquitto_kick_client_by_clientid(drops[i].client_id, true);
        free_drop(&drops[i]);
    }
    free(drops);
    return MOSQ_ERR_SUCCESS;
}

/* Carries each user's login and count of bytes sent over to the fresh bindings, and drops the connection of a
 * user whose latest login came with a session that is no longer there (the class hears her leave, as when the
 * connection breaks).
 * With client ids bound to user names a user has one connection, the latest to log in, so another session
 * ending leaves it alone. */
static void keep_or_kick_logins(const struct pelto_bindings *old, struct pelto_bindings *fresh)
{
    for (size_t i = 0; i < old->count; ++i) {
        const struct pelto_binding *was = &old->items[i];
        struct pelto_binding *now
            = was->sent_at > 0 || was->login_hash >= 0 ? pelto_bindings_find(fresh, was->user) : NULL;
        if (now) {
            now->sent_bytes = was->sent_bytes;
            now->sent_at = was->sent_at;
        }
        if (was->login_hash < 0)
            continue;
        const char *hash = was->hashes[was->login_hash];
        for (size_t k = 0; now && k < now->hash_count; ++k) {
            if (strcmp(now->hashes[k], hash) == 0)
                now->login_hash = (int)k;
        }
        if (now && now->login_hash >= 0)
            continue;
        char user[kLogField + 4];
        mosquitto_log_printf(MOSQ_LOG_NOTICE, "pelto: dropped the connection of %s (if still there): its session ended",
            excerpt(was->user, user, sizeof(user)));
        const struct connection *c = find_connection(was->user);
        if (c)
            drop_connection(was->user, c->live, c->live_id);
    }
}

static void load_bindings(void)
{
    struct pelto_bindings fresh;
    struct skip_log skips = {0};
    if (!s_bindingsPath)
        return;
    if (pelto_bindings_load(s_bindingsPath, &fresh, log_skipped_line, &skips) != 0) {
        /* The old bindings stay: a file that cannot be read must not let anybody in or shut everybody out. */
        mosquitto_log_printf(
            MOSQ_LOG_ERR, "pelto: cannot read the bindings %s; the previous ones stay", s_bindingsPath);
        return;
    }
    if (skips.count > (size_t)kLoggedSkips)
        mosquitto_log_printf(
            MOSQ_LOG_WARNING, "pelto: skipped %zu lines of the bindings %s in all", skips.count, s_bindingsPath);
    keep_or_kick_logins(&s_bindings, &fresh);
    pelto_bindings_free(&s_bindings);
    s_bindings = fresh;
    mosquitto_log_printf(MOSQ_LOG_INFO, "pelto: %zu users bound", s_bindings.count);
}

static void clear_kept_out(struct connection *c)
{
    for (size_t i = 0; i < c->kept_out_count; ++i)
        free(c->kept_out[i]);
    c->kept_out_count = 0;
}

static void free_connection(struct connection *c)
{
    clear_kept_out(c);
    for (size_t i = 0; i < c->written_count; ++i)
        free(c->written[i]);
    free(c->user);
    free(c->live_id);
    free(c->live_session);
    free(c->live_uid);
}

static void forget_connection(struct connection *c)
{
    free_connection(c);
    *c = s_connections[--s_connectionCount];
}

/* The user's entry, made when there is none; NULL when out of memory. */
static struct connection *connection_of(const char *user)
{
    struct connection *c = find_connection(user);
    if (c)
        return c;
    if (s_connectionCount == s_connectionCapacity) {
        const size_t capacity = s_connectionCapacity ? 2 * s_connectionCapacity : 16;
        struct connection *grown = realloc(s_connections, capacity * sizeof(*grown));
        if (!grown)
            return NULL;
        s_connections = grown;
        s_connectionCapacity = capacity;
    }
    c = &s_connections[s_connectionCount];
    memset(c, 0, sizeof(*c));
    c->user = strdup(user);
    if (!c->user)
        return NULL;
    ++s_connectionCount;
    return c;
}

static bool is_kept_out(const struct connection *c, const char *session)
{
    for (size_t i = 0; c->live && i < c->kept_out_count; ++i) {
        if (strcmp(c->kept_out[i], session) == 0)
            return true;
    }
    return false;
}

static void keep_out(struct connection *c, const char *session)
{
    if (is_kept_out(c, session))
        return;
    char *copy = strdup(session);
    if (!copy)
        return;
    if (c->kept_out_count == PELTO_MAX_SESSIONS) {
        free(c->kept_out[0]);
        memmove(c->kept_out, c->kept_out + 1, (PELTO_MAX_SESSIONS - 1) * sizeof(char *));
        --c->kept_out_count;
    }
    c->kept_out[c->kept_out_count++] = copy;
}

/* Remembers a class topic the broker let the user write on (the newest few). */
static void note_written(struct connection *c, const char *topic)
{
    if (!c || strncmp(topic, kClassTopicPrefix, sizeof(kClassTopicPrefix) - 1) != 0)
        return;
    for (size_t i = 0; i < c->written_count; ++i) {
        if (strcmp(c->written[i], topic) == 0)
            return;
    }
    char *copy = strdup(topic);
    if (!copy)
        return;
    if (c->written_count == (size_t)kWrittenTopics) {
        free(c->written[0]);
        memmove(c->written, c->written + 1, (kWrittenTopics - 1) * sizeof(char *));
        --c->written_count;
    }
    c->written[c->written_count++] = copy;
}

static void log_held_back_will(const char *user)
{
    if (may_log(&s_messageLines)) {
        char name[kLogField + 4];
        mosquitto_log_printf(MOSQ_LOG_NOTICE, "pelto: held back the will of %s: a newer connection replaced it",
            excerpt(user, name, sizeof(name)));
    }
}

/* A login of the user was let in with this session: it becomes the user's connection. When it takes the
 * place of the user's live connection (the same client id), no leave is sent for that one. When that one came
 * with another session (another device), it is told so with a DISCONNECT "administrative action" before the
 * broker would close it without a word, and its session is kept out while the new connection lasts. */
static void note_login(struct mosquitto *client, const char *user, const char *session, const char *uid)
{
    struct connection *c = connection_of(user);
    const char *id = mosquitto_client_id(client);
    if (!c || !id)
        return;
    char *idCopy = strdup(id);
    char *sessionCopy = strdup(session);
    char *uidCopy = strdup(uid);
    if (!idCopy || !sessionCopy || !uidCopy) {
        free(idCopy);
        free(sessionCopy);
        free(uidCopy);
        return;
    }
    if (c->live && c->live != client && c->live_id && strcmp(c->live_id, id) == 0) {
        if (c->live_session && strcmp(c->live_session, session) != 0) {
            keep_out(c, c->live_session);
            /* Its disconnect event must not take this entry, and the sessions it keeps out, along. */
            c->live = NULL;
            log_held_back_will(user);
            /* Without its will: the user has not left. The broker then finds the client id free. */
            mosquitto_kick_client_by_clientid(id, false);
        } else {
            /* The same session over a new connection (its device lost the old one unnoticed): the broker
             * closes the old one itself, and its will is held back when the broker asks to send it. */
            forget_replaced();
            s_replaced = c->live;
            s_replacer = client;
            s_replacedUser = strdup(user);
        }
    }
    if (c->live != client) {
        /* A new connection: the topics it writes on are its own. */
        for (size_t i = 0; i < c->written_count; ++i)
            free(c->written[i]);
        c->written_count = 0;
    }
    free(c->live_id);
    free(c->live_session);
    free(c->live_uid);
    c->live = client;
    c->live_id = idCopy;
    c->live_session = sessionCopy;
    c->live_uid = uidCopy;
}

/* Whether the text can stand in a JSON string as it is: printable ASCII without a quote or a backslash. */
static bool is_plain_json_text(const char *text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = (unsigned char)text[i];
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\')
            return false;
    }
    return true;
}

/* Sends the member's leave on each class topic her ended connection wrote on, as our program's will says it:
 * {"data":{"classid":"<class>"},"sender":"<id>",...,"type":112,...}, with a fresh uuid. */
static void announce_leave(const struct leaving *gone)
{
    static const char kStudentPrefix[] = "username_student_";
    const int src = strncmp(gone->user, kStudentPrefix, sizeof(kStudentPrefix) - 1) == 0 ? 1 : 0;
    for (size_t i = 0; i < gone->topic_count; ++i) {
        const char *classId = gone->topics[i] + sizeof(kClassTopicPrefix) - 1;
        const char *end = strchr(classId, '/');
        const size_t classLength = end ? (size_t)(end - classId) : strlen(classId);
        if (!is_plain_json_text(classId, classLength) || !is_plain_json_text(gone->uid, strlen(gone->uid)))
            continue;
        unsigned char r[16];
        if (RAND_bytes(r, sizeof(r)) != 1)
            continue;
        r[6] = (unsigned char)((r[6] & 0x0f) | 0x40);
        r[8] = (unsigned char)((r[8] & 0x3f) | 0x80);
        static const char kLeave[] = "{\"data\":{\"classid\":\"%.*s\"},\"sender\":\"%s\",\"sequence\":0,\"src\":%d,"
                                     "\"type\":112,\"uuid\":\"%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-"
                                     "%02x%02x%02x%02x%02x%02x\",\"video_local_play_capability\":1,\"version\":3}";
        const int length = snprintf(NULL, 0, kLeave, (int)classLength, classId, gone->uid, src, r[0], r[1], r[2], r[3],
            r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13], r[14], r[15]);
        char *payload = length > 0 ? malloc((size_t)length + 1) : NULL;
        if (!payload)
            continue;
        snprintf(payload, (size_t)length + 1, kLeave, (int)classLength, classId, gone->uid, src, r[0], r[1], r[2], r[3],
            r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13], r[14], r[15]);
        mosquitto_broker_publish_copy(NULL, gone->topics[i], length, payload, 1, false, NULL);
        free(payload);
    }
}

static int on_disconnect(int event, void *event_data, void *userdata)
{
    (void)event;
    (void)userdata;
    const struct mosquitto_evt_disconnect *gone = event_data;
    forget_leaving();
    forget_drop(gone->client);
    if (s_replaced == gone->client || s_replacer == gone->client)
        forget_replaced();
    const char *user = mosquitto_client_username(gone->client);
    if (!user || strcmp(user, kEndedUser) == 0)
        return MOSQ_ERR_SUCCESS;
    struct connection *c = find_connection(user);
    if (c && c->live == gone->client) {
        /* Mosquitto 2.0 tells no clean DISCONNECT from a lost connection here (the reason is always -1), but it
         * checks the will right after this event, in the same call, and a clean DISCONNECT took the will away:
         * a will's check of this connection says that the member left without a word. */
        s_leaving.client = gone->client;
        s_leaving.user = strdup(user);
        s_leaving.uid = c->live_uid ? strdup(c->live_uid) : NULL;
        if (!s_leaving.user || !s_leaving.uid) {
            forget_leaving();
        } else {
            memcpy(s_leaving.topics, c->written, c->written_count * sizeof(char *));
            s_leaving.topic_count = c->written_count;
            c->written_count = 0;
        }
        /* The newer connection is gone: the sessions it kept out may come back. */
        forget_connection(c);
    }
    /* Its will, if mosquitto sends it later, is known by this name (see on_acl_check()). */
    mosquitto_set_username(gone->client, kEndedUser);
    return MOSQ_ERR_SUCCESS;
}

static int on_reload(int event, void *event_data, void *userdata)
{
    (void)event;
    (void)event_data;
    (void)userdata;
    load_bindings();
    return MOSQ_ERR_SUCCESS;
}

static bool is_kept_out_session(const char *user, const char *session)
{
    const struct connection *c = find_connection(user);
    return c && is_kept_out(c, session);
}

/* Whether text is "<prefix><role><uid>". */
static bool has_form(const char *text, const char *prefix, const char *role, const char *uid)
{
    const size_t p = strlen(prefix);
    const size_t r = strlen(role);
    return strncmp(text, prefix, p) == 0 && strncmp(text + p, role, r) == 0 && strcmp(text + p + r, uid) == 0;
}

/* Whether the client id is one of the user's own: its user name (a listener with use_username_as_clientid puts
 * it there), or for "username_student_<id>" and "username_teacher_<id>", with <id> the one it writes as, our
 * program's "client_student_<id>" or "client_teacher_<id>" of the same role. Any other id could be a classmate's,
 * whose connection the broker would close for this one. */
static bool is_own_client_id(const char *id, const char *user, const char *uid)
{
    static const char *const roles[] = {"student_", "teacher_"};
    if (!id)
        return false;
    if (strcmp(id, user) == 0)
        return true;
    for (size_t i = 0; i < sizeof(roles) / sizeof(roles[0]); ++i) {
        if (has_form(user, "username_", roles[i], uid) && has_form(id, "client_", roles[i], uid))
            return true;
    }
    return false;
}

static int on_basic_auth(int event, void *event_data, void *userdata)
{
    (void)event;
    (void)userdata;
    const struct mosquitto_evt_basic_auth *auth = event_data;
    forget_leaving();
    if (!auth->username)
        return MOSQ_ERR_PLUGIN_DEFER; /* anonymous: the broker's own setting decides */
    /* Right after a reload the broker asks again about every connection, and closes those refused without a
     * word: one whose session the reload ended stays until the broker's next tick drops it and the class hears
     * its leave (see drop_connection()). That connection alone: a new login of the user in between (mosquitto
     * serves websockets listeners after a reload and before the tick) shows its password like any other. */
    if (is_pending_drop(auth->username, auth->client))
        return MOSQ_ERR_SUCCESS;
    char user[kLogField + 4];
    struct pelto_binding *binding = pelto_bindings_find(&s_bindings, auth->username);
    if (!binding) {
        if (may_log(&s_loginLines))
            mosquitto_log_printf(MOSQ_LOG_NOTICE, "pelto: refused login of unknown user %s",
                excerpt(auth->username, user, sizeof(user)));
        return MOSQ_ERR_AUTH;
    }
    /* Before the password: a refused id costs no PBKDF2 run. */
    const char *clientId = mosquitto_client_id(auth->client);
    if (!is_own_client_id(clientId, auth->username, binding->uid)) {
        if (may_log(&s_loginLines)) {
            char id[kLogField + 4];
            mosquitto_log_printf(MOSQ_LOG_NOTICE, "pelto: refused login of %s: client id %s is not the user's",
                excerpt(auth->username, user, sizeof(user)), excerpt(clientId, id, sizeof(id)));
        }
        return MOSQ_ERR_AUTH;
    }
    /* Any live session of the user: a second login of the same account does not cut the first one off. */
    const int hash = pelto_binding_match(binding, auth->password);
    if (hash >= 0 && is_kept_out_session(auth->username, binding->hashes[hash])) {
        if (may_log(&s_loginLines))
            mosquitto_log_printf(MOSQ_LOG_NOTICE,
                "pelto: refused login of %s: a newer connection of the user replaced this session's",
                excerpt(auth->username, user, sizeof(user)));
        return MOSQ_ERR_AUTH;
    }
    if (hash >= 0) {
        binding->login_hash = hash;
        note_login(auth->client, auth->username, binding->hashes[hash], binding->uid);
        return MOSQ_ERR_SUCCESS;
    }
    if (may_log(&s_loginLines))
        mosquitto_log_printf(MOSQ_LOG_NOTICE, "pelto: refused login of %s: no live session matches",
            excerpt(auth->username, user, sizeof(user)));
    return MOSQ_ERR_AUTH;
}

/* The binding of the client's user; NULL for none. */
static struct pelto_binding *binding_of(const struct mosquitto *client)
{
    const char *user = mosquitto_client_username(client);
    return user ? pelto_bindings_find(&s_bindings, user) : NULL;
}

/* MOSQ_ERR_SUCCESS when the client may write this payload on this topic, else MOSQ_ERR_ACL_DENIED (logged). */
static int check_publish(
    struct mosquitto *client, const char *topic, const void *payload, size_t length, bool retain, bool withProperties)
{
    if (!pelto_is_checked_topic(topic))
        return MOSQ_ERR_SUCCESS;
    const struct pelto_binding *binding = binding_of(client);
    if (!binding && s_uncheckedUnbound)
        return MOSQ_ERR_SUCCESS;
    const enum pelto_sender_verdict verdict
        = pelto_check_write(topic, payload, length, retain, binding ? binding->uid : NULL);
    if (verdict == PELTO_SENDER_OK && !withProperties)
        return MOSQ_ERR_SUCCESS;
    log_refused_message(client, mosquitto_client_username(client), binding ? binding->uid : NULL, topic,
        verdict == PELTO_SENDER_OK ? kPropertiesWhy : pelto_sender_verdict_text(verdict));
    return MOSQ_ERR_ACL_DENIED;
}

/* Whether a subscription's topic filter can match a topic under our prefix (a shared one's too). */
static bool filter_reaches_ours(const char *filter)
{
    static const char *const levels[] = {"tp", "pelto", "signal"};
    const char *at = filter;
    if (strncmp(at, "$share/", 7) == 0) {
        at = strchr(at + 7, '/');
        if (!at)
            return false;
        ++at;
    }
    for (size_t i = 0; i < sizeof(levels) / sizeof(levels[0]); ++i) {
        const char *end = strchr(at, '/');
        const size_t length = end ? (size_t)(end - at) : strlen(at);
        if (length == 1 && at[0] == '#')
            return true;
        const bool same = length == strlen(levels[i]) && strncmp(at, levels[i], length) == 0;
        if (!same && !(length == 1 && at[0] == '+'))
            return false;
        if (!end)
            return false; /* the prefix itself is not one of our topics */
        at = end + 1;
    }
    return true;
}

/* A subscription that could receive our messages at QoS 0 is refused (see kQos0Why). */
static int check_subscription(const struct mosquitto_evt_acl_check *check)
{
    if (check->qos > 0 || !filter_reaches_ours(check->topic))
        return MOSQ_ERR_PLUGIN_DEFER;
    const struct pelto_binding *binding = binding_of(check->client);
    if (!binding && s_uncheckedUnbound)
        return MOSQ_ERR_PLUGIN_DEFER;
    if (may_log(&s_messageLines)) {
        char id[kLogField + 4];
        char name[kLogField + 4];
        char where[kLogField + 4];
        const char *user = mosquitto_client_username(check->client);
        mosquitto_log_printf(MOSQ_LOG_WARNING, "pelto: refused a subscription of %s (user %s) to %s: %s",
            excerpt(mosquitto_client_id(check->client), id, sizeof(id)),
            user ? excerpt(user, name, sizeof(name)) : "anonymous", excerpt(check->topic, where, sizeof(where)),
            kQos0Why);
    }
    return MOSQ_ERR_ACL_DENIED;
}

static int on_acl_check(int event, void *event_data, void *userdata)
{
    (void)event;
    (void)userdata;
    const struct mosquitto_evt_acl_check *check = event_data;
    if (check->access == MOSQ_ACL_SUBSCRIBE)
        return check_subscription(check);
    /* Every write passes here with its payload: a client's publish, and its will when the broker sends it
     * (a will never passes the message event). The topic rights stay the ACL file's: a message with the
     * right sender is deferred to it. */
    if (check->access != MOSQ_ACL_WRITE)
        return MOSQ_ERR_PLUGIN_DEFER;
    const char *user = mosquitto_client_username(check->client);
    /* The broker is stopping (see watch_stop()): a bound user's will says nothing true, and no leave replaces
     * it. */
    if (s_stopping && binding_of(check->client)) {
        if (!s_stopLogged)
            mosquitto_log_printf(
                MOSQ_LOG_NOTICE, "pelto: the broker stops: its members' wills are not sent (nobody left a class)");
        s_stopLogged = true;
        forget_leaving();
        return MOSQ_ERR_ACL_DENIED;
    }
    /* The will of a user's connection that ended (see on_disconnect()): never sent. When it comes at once, the
     * connection ended without a DISCONNECT, and the plugin sends the member's leave in its place. */
    if ((user && strcmp(user, kEndedUser) == 0) || (s_leaving.client && s_leaving.client == check->client)) {
        if (s_leaving.client == check->client)
            announce_leave(&s_leaving);
        forget_leaving();
        return MOSQ_ERR_ACL_DENIED;
    }
    forget_leaving();
    /* A connection being replaced writes nothing more but its will, which would tell the class that the
     * user left while the newer connection is there. */
    if (s_replacer && s_replacer == check->client)
        forget_replaced(); /* the new connection is at work: the old one is long closed */
    if (s_replaced && s_replaced == check->client) {
        log_held_back_will(s_replacedUser);
        return MOSQ_ERR_ACL_DENIED;
    }
    /* Mosquitto 2.0.11 hands no properties to this check (the message event has them); a broker that does is
     * answered here too. */
    const int rc = check_publish(
        check->client, check->topic, check->payload, check->payloadlen, check->retain, check->properties != NULL);
    return rc == MOSQ_ERR_SUCCESS ? MOSQ_ERR_PLUGIN_DEFER : rc;
}

/* Whether the user is a member of a class (a student or a teacher), not a service account. */
static bool is_member(const struct pelto_binding *binding)
{
    return strncmp(binding->user, "username_student_", 17) == 0 || strncmp(binding->user, "username_teacher_", 17) == 0;
}

/* Whether a message of this many bytes is within what the member may send now (see kSendBytesPerSecond); if so,
 * it is counted. The count goes down by the allowance every second and is kept across reloads and connections. */
static bool within_allowance(struct pelto_binding *binding, uint32_t bytes)
{
    const double now = now_seconds();
    if (binding->sent_at > 0 && now > binding->sent_at) {
        binding->sent_bytes -= (now - binding->sent_at) * kSendBytesPerSecond;
        if (binding->sent_bytes < 0)
            binding->sent_bytes = 0;
    }
    binding->sent_at = now;
    if (binding->sent_bytes + bytes > kSendBurstBytes)
        return false;
    binding->sent_bytes += bytes;
    return true;
}

/* A publish that passed the write check and the ACL file: refused on one of our topics when it carries MQTT 5
 * properties (user properties, a content type, a response topic, correlation data, a payload format indicator:
 * our programs send none, and they would reach every member whole) or comes with QoS 0; otherwise its class topic
 * is remembered for the writer's will. */
static int on_message(int event, void *event_data, void *userdata)
{
    (void)event;
    (void)userdata;
    const struct mosquitto_evt_message *message = event_data;
    forget_leaving();
    if (!pelto_is_checked_topic(message->topic))
        return MOSQ_ERR_SUCCESS;
    struct pelto_binding *binding = binding_of(message->client);
    if (!binding && s_uncheckedUnbound)
        return MOSQ_ERR_SUCCESS;
    const char *user = mosquitto_client_username(message->client);
    if (message->properties || message->qos == 0) {
        log_refused_message(message->client, user, binding ? binding->uid : NULL, message->topic,
            message->properties ? kPropertiesWhy : kQos0Why);
        return MOSQ_ERR_ACL_DENIED;
    }
    if (binding && is_member(binding) && !within_allowance(binding, message->payloadlen)) {
        log_refused_message(message->client, user, binding->uid, message->topic, kTooMuchWhy);
        return MOSQ_ERR_ACL_DENIED;
    }
    note_written(find_connection(user), message->topic);
    return MOSQ_ERR_SUCCESS;
}

PELTO_EXPORT int mosquitto_plugin_version(int supported_version_count, const int *supported_versions)
{
    for (int i = 0; i < supported_version_count; ++i) {
        if (supported_versions[i] == 5)
            return 5;
    }
    return -1;
}

PELTO_EXPORT int mosquitto_plugin_init(
    mosquitto_plugin_id_t *identifier, void **userdata, struct mosquitto_opt *options, int option_count)
{
    (void)userdata;
    s_identifier = identifier;
    for (int i = 0; i < option_count; ++i) {
        if (strcmp(options[i].key, "bindings") == 0) {
            free(s_bindingsPath);
            s_bindingsPath = strdup(options[i].value);
        } else if (strcmp(options[i].key, "unchecked_unbound") == 0) {
            s_uncheckedUnbound = strcmp(options[i].value, "true") == 0;
        }
    }
    load_bindings();
    int rc = mosquitto_callback_register(identifier, MOSQ_EVT_RELOAD, on_reload, NULL, NULL);
    if (rc == MOSQ_ERR_SUCCESS && s_bindingsPath)
        rc = mosquitto_callback_register(identifier, MOSQ_EVT_BASIC_AUTH, on_basic_auth, NULL, NULL);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_callback_register(identifier, MOSQ_EVT_ACL_CHECK, on_acl_check, NULL, NULL);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_callback_register(identifier, MOSQ_EVT_MESSAGE, on_message, NULL, NULL);
    if (rc == MOSQ_ERR_SUCCESS && s_bindingsPath)
        rc = mosquitto_callback_register(identifier, MOSQ_EVT_DISCONNECT, on_disconnect, NULL, NULL);
    if (rc == MOSQ_ERR_SUCCESS && s_bindingsPath)
        rc = mosquitto_callback_register(identifier, MOSQ_EVT_TICK, on_tick, NULL, NULL);
    return rc;
}

PELTO_EXPORT int mosquitto_plugin_cleanup(void *userdata, struct mosquitto_opt *options, int option_count)
{
    (void)userdata;
    (void)options;
    (void)option_count;
    if (s_identifier) {
        mosquitto_callback_unregister(s_identifier, MOSQ_EVT_RELOAD, on_reload, NULL);
        if (s_bindingsPath)
            mosquitto_callback_unregister(s_identifier, MOSQ_EVT_BASIC_AUTH, on_basic_auth, NULL);
        mosquitto_callback_unregister(s_identifier, MOSQ_EVT_ACL_CHECK, on_acl_check, NULL);
        mosquitto_callback_unregister(s_identifier, MOSQ_EVT_MESSAGE, on_message, NULL);
        if (s_bindingsPath) {
            mosquitto_callback_unregister(s_identifier, MOSQ_EVT_DISCONNECT, on_disconnect, NULL);
            mosquitto_callback_unregister(s_identifier, MOSQ_EVT_TICK, on_tick, NULL);
        }
    }
    unwatch_stop();
    for (size_t i = 0; i < s_dropCount; ++i)
        free_drop(&s_drops[i]);
    free(s_drops);
    s_drops = NULL;
    s_dropCount = 0;
    s_dropCapacity = 0;
    for (size_t i = 0; i < s_connectionCount; ++i)
        free_connection(&s_connections[i]);
    free(s_connections);
    s_connections = NULL;
    forget_replaced();
    forget_leaving();
    s_connectionCount = 0;
    s_connectionCapacity = 0;
    pelto_bindings_free(&s_bindings);
    free(s_bindingsPath);
    s_bindingsPath = NULL;
    return MOSQ_ERR_SUCCESS;
}
