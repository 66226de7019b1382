/* The broker's part in who sent a message: a mosquitto 2.0 plugin that lets a user in with any of its live
 * sessions, drops a connection whose session ended, and refuses a message on the class, peer, server and
 * heartbeat topics whose "sender" is not the id bound to the writer's user (checked where the broker asks
 * for write access, which also sees wills). The API server writes the binding file and signals the broker
 * to reload (SIGHUP).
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
};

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

/* Carries each user's login over to the fresh bindings, and drops the connection of a user whose latest
 * login came with a session that is no longer there (its will goes out, as when the connection breaks).
 * With client ids bound to user names a user has one connection, the latest to log in, so another session
 * ending leaves it alone. */
static void keep_or_kick_logins(const struct pelto_bindings *old, struct pelto_bindings *fresh)
{
    for (size_t i = 0; i < old->count; ++i) {
        const struct pelto_binding *was = &old->items[i];
        if (was->login_hash < 0)
            continue;
        const char *hash = was->hashes[was->login_hash];
        struct pelto_binding *now = pelto_bindings_find(fresh, was->user);
        for (size_t k = 0; now && k < now->hash_count; ++k) {
            if (strcmp(now->hashes[k], hash) == 0)
                now->login_hash = (int)k;
        }
        if (now && now->login_hash >= 0)
            continue;
        char user[kLogField + 4];
        mosquitto_log_printf(MOSQ_LOG_NOTICE, "pelto: dropped the connection of %s (if still there): its session ended",
            excerpt(was->user, user, sizeof(user)));
        mosquitto_kick_client_by_username(was->user, true);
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

static int on_reload(int event, void *event_data, void *userdata)
{
    (void)event;
    (void)event_data;
    (void)userdata;
    load_bindings();
    return MOSQ_ERR_SUCCESS;
}

static int on_basic_auth(int event, void *event_data, void *userdata)
{
    (void)event;
    (void)userdata;
    const struct mosquitto_evt_basic_auth *auth = event_data;
    if (!auth->username)
        return MOSQ_ERR_PLUGIN_DEFER; /* anonymous: the broker's own setting decides */
    char user[kLogField + 4];
    struct pelto_binding *binding = pelto_bindings_find(&s_bindings, auth->username);
    if (!binding) {
        if (may_log(&s_loginLines))
            mosquitto_log_printf(MOSQ_LOG_NOTICE, "pelto: refused login of unknown user %s",
                excerpt(auth->username, user, sizeof(user)));
        return MOSQ_ERR_AUTH;
    }
    /* Any live session of the user: a second login of the same account does not cut the first one off. */
    const int hash = pelto_binding_match(binding, auth->password);
    if (hash >= 0) {
        binding->login_hash = hash;
        return MOSQ_ERR_SUCCESS;
    }
    if (may_log(&s_loginLines))
        mosquitto_log_printf(MOSQ_LOG_NOTICE, "pelto: refused login of %s: no live session matches",
            excerpt(auth->username, user, sizeof(user)));
    return MOSQ_ERR_AUTH;
}

/* MOSQ_ERR_SUCCESS when the client may write this payload on this topic, else MOSQ_ERR_ACL_DENIED (logged). */
static int check_publish(struct mosquitto *client, const char *topic, const void *payload, size_t length, bool retain)
{
    if (!pelto_is_checked_topic(topic))
        return MOSQ_ERR_SUCCESS;
    const char *user = mosquitto_client_username(client);
    const char *clientId = mosquitto_client_id(client);
    const struct pelto_binding *binding = user ? pelto_bindings_find(&s_bindings, user) : NULL;
    if (!binding && s_uncheckedUnbound)
        return MOSQ_ERR_SUCCESS;
    const enum pelto_sender_verdict verdict
        = pelto_check_write(topic, payload, length, retain, binding ? binding->uid : NULL);
    if (verdict == PELTO_SENDER_OK)
        return MOSQ_ERR_SUCCESS;
    if (may_log(&s_messageLines)) {
        char id[kLogField + 4];
        char name[kLogField + 4];
        char where[kLogField + 4];
        mosquitto_log_printf(MOSQ_LOG_WARNING, "pelto: refused a message of %s (user %s, id %s) on %s: %s",
            excerpt(clientId, id, sizeof(id)), user ? excerpt(user, name, sizeof(name)) : "anonymous",
            binding ? binding->uid : "none", excerpt(topic, where, sizeof(where)), pelto_sender_verdict_text(verdict));
    }
    return MOSQ_ERR_ACL_DENIED;
}

static int on_acl_check(int event, void *event_data, void *userdata)
{
    (void)event;
    (void)userdata;
    const struct mosquitto_evt_acl_check *check = event_data;
    /* Every write passes here with its payload: a client's publish, and its will when the broker sends it
     * (a will never passes the message event). The topic rights stay the ACL file's: a message with the
     * right sender is deferred to it. */
    if (check->access != MOSQ_ACL_WRITE)
        return MOSQ_ERR_PLUGIN_DEFER;
    const int rc = check_publish(check->client, check->topic, check->payload, check->payloadlen, check->retain);
    return rc == MOSQ_ERR_SUCCESS ? MOSQ_ERR_PLUGIN_DEFER : rc;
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
    }
    pelto_bindings_free(&s_bindings);
    free(s_bindingsPath);
    s_bindingsPath = NULL;
    return MOSQ_ERR_SUCCESS;
}
