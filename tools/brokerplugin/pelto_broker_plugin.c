/* The broker's part in who sent a classroom message: a mosquitto 2.0 plugin that lets a user in with any
 * of its live sessions and refuses a message on the class and peer topics whose "sender" is not the id
 * bound to the writer's user (checked where the broker asks for write access, which also sees wills).
 * The API server writes the binding file and signals the broker to reload (SIGHUP).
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

/* Only the broker's entry points leave the module. */
#define PELTO_EXPORT __attribute__((visibility("default")))

static mosquitto_plugin_id_t *s_identifier;
static char *s_bindingsPath;
static bool s_uncheckedUnbound;
static struct pelto_bindings s_bindings;

static void load_bindings(void)
{
    struct pelto_bindings fresh;
    size_t badLine = 0;
    if (!s_bindingsPath)
        return;
    if (pelto_bindings_load(s_bindingsPath, &fresh, &badLine) != 0) {
        /* The old bindings stay: a half-written or damaged file must not let anybody in or shut everybody out. */
        mosquitto_log_printf(MOSQ_LOG_ERR, "pelto: cannot read the bindings %s (line %zu); the previous ones stay",
            s_bindingsPath, badLine);
        return;
    }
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
    const struct pelto_binding *binding = pelto_bindings_find(&s_bindings, auth->username);
    if (!binding) {
        mosquitto_log_printf(MOSQ_LOG_NOTICE, "pelto: refused login of unknown user %s", auth->username);
        return MOSQ_ERR_AUTH;
    }
    /* Any live session of the user: a second login of the same account does not cut the first one off. */
    if (pelto_binding_accepts(binding, auth->password))
        return MOSQ_ERR_SUCCESS;
    mosquitto_log_printf(MOSQ_LOG_NOTICE, "pelto: refused login of %s: no live session matches", auth->username);
    return MOSQ_ERR_AUTH;
}

/* MOSQ_ERR_SUCCESS when the client may write this payload on this topic, else MOSQ_ERR_ACL_DENIED (logged). */
static int check_publish(struct mosquitto *client, const char *topic, const void *payload, size_t length)
{
    if (!pelto_is_checked_topic(topic))
        return MOSQ_ERR_SUCCESS;
    const char *user = mosquitto_client_username(client);
    const char *clientId = mosquitto_client_id(client);
    const struct pelto_binding *binding = user ? pelto_bindings_find(&s_bindings, user) : NULL;
    if (!binding && s_uncheckedUnbound)
        return MOSQ_ERR_SUCCESS;
    const enum pelto_sender_verdict verdict = pelto_check_sender(payload, length, binding ? binding->uid : NULL);
    if (verdict == PELTO_SENDER_OK)
        return MOSQ_ERR_SUCCESS;
    mosquitto_log_printf(MOSQ_LOG_WARNING, "pelto: refused a message of %s (user %s, id %s) on %s: %s",
        clientId ? clientId : "?", user ? user : "anonymous", binding ? binding->uid : "none", topic,
        pelto_sender_verdict_text(verdict));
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
    const int rc = check_publish(check->client, check->topic, check->payload, check->payloadlen);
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
