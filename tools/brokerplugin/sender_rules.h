/* The broker plugin's rules, apart from the broker: who a user is (the binding file the API server writes)
 * and whether a classroom message carries its writer's own id as "sender". Plain C, so the plugin and its
 * tests share one copy. */
#ifndef PELTO_SENDER_RULES_H
#define PELTO_SENDER_RULES_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One user of the binding file: its MQTT user name, the id it writes as, and the hashes of its live
 * sessions ("$7$<iterations>$<salt>$<hash>", PBKDF2-SHA512, base64), any of which lets it in. */
struct pelto_binding
{
    char *user;
    char *uid;
    char **hashes;
    size_t hash_count;
};

struct pelto_bindings
{
    struct pelto_binding *items; /* sorted by user name */
    size_t count;
};

/* Reads the file: one line per user, "<user> <uid> [<hash> ...]", fields split by single spaces; lines
 * starting with '#' and empty lines are skipped. Returns 0, or -1 when the file cannot be read or a
 * line is malformed (then *bad_line names it, 0 for a read error) and out is left empty. */
int pelto_bindings_load(const char *path, struct pelto_bindings *out, size_t *bad_line);
void pelto_bindings_free(struct pelto_bindings *bindings);
const struct pelto_binding *pelto_bindings_find(const struct pelto_bindings *bindings, const char *user);

/* Whether the password matches one of the binding's session hashes. */
bool pelto_binding_accepts(const struct pelto_binding *binding, const char *password);

/* Whether a topic carries classroom messages whose sender the broker vouches for: the class topics and
 * the members' peer topics. */
bool pelto_is_checked_topic(const char *topic);

enum pelto_sender_verdict
{
    PELTO_SENDER_OK = 0,
    PELTO_SENDER_NOT_JSON, /* not one JSON object */
    PELTO_SENDER_MISSING, /* no "sender", or not a string */
    PELTO_SENDER_REPEATED, /* more than one "sender" key: readers differ on which one counts */
    PELTO_SENDER_OTHER, /* a sender other than the expected id */
};

/* Checks the message's top-level "sender" against the expected id (NULL: the writer has no id). */
enum pelto_sender_verdict pelto_check_sender(const void *payload, size_t length, const char *expected);
const char *pelto_sender_verdict_text(enum pelto_sender_verdict verdict);

#ifdef __cplusplus
}
#endif

#endif
