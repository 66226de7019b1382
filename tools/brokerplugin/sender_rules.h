/* The broker plugin's rules, apart from the broker: who a user is (the binding file the API server writes)
 * and whether a message carries its writer's own id as "sender". Plain C, so the plugin and its tests share
 * one copy. */
#ifndef PELTO_SENDER_RULES_H
#define PELTO_SENDER_RULES_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The most sessions of one user the plugin tries at a login: each costs one PBKDF2 run on the broker's one
 * thread. A line with more keeps its last (newest) ones. */
#define PELTO_MAX_SESSIONS 16

/* One user of the binding file: its MQTT user name, the id it writes as, and the hashes of its live
 * sessions ("$7$<iterations>$<salt>$<hash>", PBKDF2-SHA512, base64), any of which lets it in. */
struct pelto_binding
{
    char *user;
    char *uid;
    char **hashes;
    size_t hash_count;
    /* The hash that let the user's latest connection in, -1 for none: when that session ends, the
     * connection goes. Kept across reloads by the plugin. */
    int login_hash;
    /* The plugin's count of the bytes the user published lately (see its send allowance) and when it was last
     * brought up to date (monotonic seconds); 0 for none. Kept across reloads by the plugin. */
    double sent_bytes;
    double sent_at;
};

struct pelto_bindings
{
    struct pelto_binding *items; /* sorted by user name */
    size_t count;
};

/* Told about each line that is skipped: its number and why. */
typedef void (*pelto_skip_fn)(void *context, size_t line, const char *why);

/* Reads the file: one line per user, "<user> <uid> [<hash> ...]", fields split by single spaces; lines
 * starting with '#' and empty lines are skipped. A malformed line, one longer than 1 MiB and every line
 * of a user named twice are skipped (skipped() hears of each; it may be NULL): they cost only their user.
 * Returns 0, or -1 when the file cannot be read (out is then left empty). */
int pelto_bindings_load(const char *path, struct pelto_bindings *out, pelto_skip_fn skipped, void *context);
void pelto_bindings_free(struct pelto_bindings *bindings);
struct pelto_binding *pelto_bindings_find(const struct pelto_bindings *bindings, const char *user);

/* The index of the binding's session hash the password matches, or -1. */
int pelto_binding_match(const struct pelto_binding *binding, const char *password);
/* Whether the password matches one of the binding's session hashes. */
bool pelto_binding_accepts(const struct pelto_binding *binding, const char *password);

/* What the broker checks on a topic. */
enum pelto_topic_kind
{
    PELTO_TOPIC_FREE = 0, /* none of ours: the ACL file alone decides */
    PELTO_TOPIC_CLASS, /* channel/..., p2p/...: classroom messages every member believes */
    PELTO_TOPIC_SERVICE, /* server, server/...: reports the service reads as from their sender */
    PELTO_TOPIC_HEARTBEAT, /* user/heartbeat: the class-duration report, by its sender and its user_id */
};
enum pelto_topic_kind pelto_topic_kind_of(const char *topic);

/* Whether the broker vouches for the sender of what is written on the topic (any kind but FREE). */
bool pelto_is_checked_topic(const char *topic);

enum pelto_sender_verdict
{
    PELTO_SENDER_OK = 0,
    PELTO_SENDER_NOT_JSON, /* not one JSON object as the standard (RFC 8259) writes it */
    PELTO_SENDER_MISSING, /* no "sender", or not a string */
    PELTO_SENDER_REPEATED, /* more than one "sender" key: readers differ on which one counts */
    PELTO_SENDER_OTHER, /* a sender other than the expected id */
    PELTO_SENDER_NUL, /* a NUL character, raw or as the escape \u0000: readers differ on where a text ends */
    PELTO_SENDER_RETAINED, /* a retained message on a checked topic */
    PELTO_SENDER_OTHER_USER, /* a heartbeat whose data's user_id is not the expected id */
};

/* Checks the message's top-level "sender" against the expected id (NULL: the writer has no id). The message is
 * read strictly by the standard: only space, tab, line feed and carriage return as white space, strings without
 * raw control characters and with only the standard's escapes, valid UTF-8 and whole surrogate pairs, numbers
 * by the grammar and zero or from 1e-307 to below 1e308 in size, objects and arrays nested at most 256 deep,
 * nothing but white space after the object; a byte order mark before it is passed over. Keys and values are
 * compared as decoded. */
enum pelto_sender_verdict pelto_check_sender(const void *payload, size_t length, const char *expected);
/* Everything the broker checks on a write to the topic: nothing on a FREE topic; on the others no retain and the
 * sender, and on the heartbeat topic the data's user_id too. */
enum pelto_sender_verdict pelto_check_write(
    const char *topic, const void *payload, size_t length, bool retain, const char *expected);
const char *pelto_sender_verdict_text(enum pelto_sender_verdict verdict);

#ifdef __cplusplus
}
#endif

#endif
