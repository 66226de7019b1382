#include "sender_rules.h"

#include <cjson/cJSON.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char kPrefix[] = "tp/pelto/signal/";
/* Bounds of a session hash, so a damaged file cannot make every connect expensive. */
enum
{
    kMaxIterations = 1000000,
    kMaxSaltBytes = 64,
    kHashBytes = 64,
    kMaxLine = 1 << 20,
};

static void free_binding(struct pelto_binding *binding)
{
    free(binding->user);
    free(binding->uid);
    for (size_t i = 0; i < binding->hash_count; ++i)
        free(binding->hashes[i]);
    free(binding->hashes);
}

void pelto_bindings_free(struct pelto_bindings *bindings)
{
    for (size_t i = 0; i < bindings->count; ++i)
        free_binding(&bindings->items[i]);
    free(bindings->items);
    bindings->items = NULL;
    bindings->count = 0;
}

static int by_user(const void *a, const void *b)
{
    return strcmp(((const struct pelto_binding *)a)->user, ((const struct pelto_binding *)b)->user);
}

static bool plain_field(const char *text)
{
    if (*text == '\0')
        return false;
    for (; *text; ++text) {
        if (!isgraph((unsigned char)*text))
            return false;
    }
    return true;
}

/* Splits one line into a binding; false when it is malformed. */
static bool parse_line(char *line, struct pelto_binding *out)
{
    memset(out, 0, sizeof(*out));
    size_t fields = 0;
    char *save = NULL;
    for (char *field = strtok_r(line, " ", &save); field; field = strtok_r(NULL, " ", &save)) {
        if (!plain_field(field))
            goto bad;
        char *copy = strdup(field);
        if (!copy)
            goto bad;
        if (fields == 0) {
            out->user = copy;
        } else if (fields == 1) {
            out->uid = copy;
        } else {
            char **grown = realloc(out->hashes, (out->hash_count + 1) * sizeof(char *));
            if (!grown) {
                free(copy);
                goto bad;
            }
            out->hashes = grown;
            out->hashes[out->hash_count++] = copy;
        }
        ++fields;
    }
    if (fields >= 2)
        return true;
bad:
    free_binding(out);
    memset(out, 0, sizeof(*out));
    return false;
}

int pelto_bindings_load(const char *path, struct pelto_bindings *out, size_t *bad_line)
{
    out->items = NULL;
    out->count = 0;
    *bad_line = 0;
    FILE *file = fopen(path, "r");
    if (!file)
        return -1;
    char *line = NULL;
    size_t capacity = 0;
    size_t number = 0;
    ssize_t length;
    int result = 0;
    while ((length = getline(&line, &capacity, file)) >= 0) {
        ++number;
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = '\0';
        if (length == 0 || line[0] == '#')
            continue;
        struct pelto_binding binding;
        struct pelto_binding *grown = NULL;
        if (length > kMaxLine || !parse_line(line, &binding)) {
            result = -1;
            *bad_line = number;
            break;
        }
        grown = realloc(out->items, (out->count + 1) * sizeof(*grown));
        if (!grown) {
            free_binding(&binding);
            result = -1;
            *bad_line = number;
            break;
        }
        out->items = grown;
        out->items[out->count++] = binding;
    }
    if (result == 0 && ferror(file))
        result = -1;
    free(line);
    fclose(file);
    if (result != 0) {
        pelto_bindings_free(out);
        return result;
    }
    qsort(out->items, out->count, sizeof(*out->items), by_user);
    /* One line per user: a second one would make the answer depend on the sort. */
    for (size_t i = 1; i < out->count; ++i) {
        if (strcmp(out->items[i - 1].user, out->items[i].user) == 0) {
            pelto_bindings_free(out);
            return -1;
        }
    }
    return 0;
}

const struct pelto_binding *pelto_bindings_find(const struct pelto_bindings *bindings, const char *user)
{
    if (!user || bindings->count == 0)
        return NULL;
    struct pelto_binding key;
    memset(&key, 0, sizeof(key));
    key.user = (char *)user;
    return bsearch(&key, bindings->items, bindings->count, sizeof(key), by_user);
}

/* Decodes base64 into out (at most capacity bytes); the byte count, or -1. */
static int decode_base64(const char *text, size_t length, unsigned char *out, size_t capacity)
{
    if (length == 0 || length % 4 != 0 || length / 4 * 3 > capacity)
        return -1;
    const int decoded = EVP_DecodeBlock(out, (const unsigned char *)text, (int)length);
    if (decoded < 0)
        return -1;
    int padding = 0;
    if (text[length - 1] == '=')
        ++padding;
    if (text[length - 2] == '=')
        ++padding;
    return decoded - padding;
}

static bool hash_accepts(const char *hash, const char *password)
{
    /* "$7$<iterations>$<salt>$<hash>" */
    if (strncmp(hash, "$7$", 3) != 0)
        return false;
    char *end = NULL;
    errno = 0;
    const long iterations = strtol(hash + 3, &end, 10);
    if (errno != 0 || end == hash + 3 || *end != '$' || iterations < 1 || iterations > kMaxIterations)
        return false;
    const char *salt = end + 1;
    const char *dollar = strchr(salt, '$');
    if (!dollar)
        return false;
    const char *digest = dollar + 1;
    unsigned char saltBytes[kMaxSaltBytes + 3];
    unsigned char expected[kHashBytes + 3];
    const int saltLength = decode_base64(salt, (size_t)(dollar - salt), saltBytes, sizeof(saltBytes));
    const int expectedLength = decode_base64(digest, strlen(digest), expected, sizeof(expected));
    if (saltLength <= 0 || saltLength > kMaxSaltBytes || expectedLength != kHashBytes)
        return false;
    unsigned char derived[kHashBytes];
    if (PKCS5_PBKDF2_HMAC(
            password, (int)strlen(password), saltBytes, saltLength, (int)iterations, EVP_sha512(), kHashBytes, derived)
        != 1)
        return false;
    return CRYPTO_memcmp(derived, expected, kHashBytes) == 0;
}

bool pelto_binding_accepts(const struct pelto_binding *binding, const char *password)
{
    if (!binding || !password || *password == '\0')
        return false;
    for (size_t i = 0; i < binding->hash_count; ++i) {
        if (hash_accepts(binding->hashes[i], password))
            return true;
    }
    return false;
}

bool pelto_is_checked_topic(const char *topic)
{
    const size_t prefix = sizeof(kPrefix) - 1;
    if (!topic || strncmp(topic, kPrefix, prefix) != 0)
        return false;
    return strncmp(topic + prefix, "channel/", 8) == 0 || strncmp(topic + prefix, "p2p/", 4) == 0;
}

enum pelto_sender_verdict pelto_check_sender(const void *payload, size_t length, const char *expected)
{
    if (!payload || length == 0)
        return PELTO_SENDER_NOT_JSON;
    const char *text = payload;
    const char *end = NULL;
    /* The payload is not NUL-terminated: the parser gets its length, and only white space may follow. */
    cJSON *root = cJSON_ParseWithLengthOpts(text, length, &end, false);
    if (!root)
        return PELTO_SENDER_NOT_JSON;
    enum pelto_sender_verdict verdict = PELTO_SENDER_OK;
    for (const char *rest = end; rest && rest < text + length; ++rest) {
        if (!isspace((unsigned char)*rest)) {
            verdict = PELTO_SENDER_NOT_JSON;
            break;
        }
    }
    if (verdict == PELTO_SENDER_OK && !cJSON_IsObject(root))
        verdict = PELTO_SENDER_NOT_JSON;
    const cJSON *sender = NULL;
    if (verdict == PELTO_SENDER_OK) {
        for (const cJSON *item = root->child; item; item = item->next) {
            /* Key comparison as the client's reader does it: exact, after escapes are decoded. */
            if (!item->string || strcmp(item->string, "sender") != 0)
                continue;
            if (sender) {
                verdict = PELTO_SENDER_REPEATED;
                break;
            }
            sender = item;
        }
    }
    if (verdict == PELTO_SENDER_OK) {
        if (!sender || !cJSON_IsString(sender) || !sender->valuestring)
            verdict = PELTO_SENDER_MISSING;
        else if (!expected || strcmp(sender->valuestring, expected) != 0)
            verdict = PELTO_SENDER_OTHER;
    }
    cJSON_Delete(root);
    return verdict;
}

const char *pelto_sender_verdict_text(enum pelto_sender_verdict verdict)
{
    switch (verdict) {
    case PELTO_SENDER_OK:
        return "own id";
    case PELTO_SENDER_NOT_JSON:
        return "not a JSON object";
    case PELTO_SENDER_MISSING:
        return "no sender";
    case PELTO_SENDER_REPEATED:
        return "more than one sender";
    case PELTO_SENDER_OTHER:
        return "another id";
    }
    return "?";
}
