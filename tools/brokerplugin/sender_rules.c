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

/* Splits one line into a binding; NULL when it is well formed, else why not. A line with more sessions
 * than a login may try keeps the last ones (the writer puts the newest last). */
static const char *parse_line(char *line, struct pelto_binding *out)
{
    memset(out, 0, sizeof(*out));
    out->login_hash = -1;
    char *fields[2 + PELTO_MAX_SESSIONS];
    size_t count = 0;
    char *save = NULL;
    for (char *field = strtok_r(line, " ", &save); field; field = strtok_r(NULL, " ", &save)) {
        if (!plain_field(field))
            return "a field with a control or non-ASCII character";
        if (count < 2 + PELTO_MAX_SESSIONS) {
            fields[count++] = field;
        } else {
            /* Slide the sessions along: the user and the id stay. */
            memmove(fields + 2, fields + 3, (PELTO_MAX_SESSIONS - 1) * sizeof(char *));
            fields[2 + PELTO_MAX_SESSIONS - 1] = field;
        }
    }
    if (count < 2)
        return "no id";
    out->user = strdup(fields[0]);
    out->uid = strdup(fields[1]);
    out->hash_count = count - 2;
    out->hashes = out->hash_count ? calloc(out->hash_count, sizeof(char *)) : NULL;
    bool copied = out->user && out->uid && (out->hash_count == 0 || out->hashes);
    for (size_t i = 0; copied && i < out->hash_count; ++i)
        copied = (out->hashes[i] = strdup(fields[2 + i])) != NULL;
    if (copied)
        return NULL;
    free_binding(out);
    memset(out, 0, sizeof(*out));
    return "out of memory";
}

/* Reads one line into buffer (capacity bytes), without its line end. 1 for a line, 0 at the end of the
 * file, -1 for a line too long for the buffer or holding a NUL (read to its end and dropped). */
static int read_line(FILE *file, char *buffer, size_t capacity, size_t *length)
{
    size_t n = 0;
    bool bad = false;
    int c = getc(file);
    if (c == EOF)
        return 0;
    for (; c != EOF && c != '\n'; c = getc(file)) {
        /* A NUL would hide the rest of the line from the parser. */
        if (c == '\0' || n + 1 >= capacity)
            bad = true;
        else
            buffer[n++] = (char)c;
    }
    if (bad)
        return -1;
    while (n > 0 && buffer[n - 1] == '\r')
        --n;
    buffer[n] = '\0';
    *length = n;
    return 1;
}

struct numbered
{
    struct pelto_binding binding;
    size_t line;
};

static int by_numbered_user(const void *a, const void *b)
{
    return by_user(&((const struct numbered *)a)->binding, &((const struct numbered *)b)->binding);
}

int pelto_bindings_load(const char *path, struct pelto_bindings *out, pelto_skip_fn skipped, void *context)
{
    out->items = NULL;
    out->count = 0;
    FILE *file = fopen(path, "r");
    if (!file)
        return -1;
    char *line = malloc(kMaxLine + 2);
    struct numbered *read = NULL;
    size_t count = 0;
    size_t number = 0;
    size_t length = 0;
    int got;
    int result = line ? 0 : -1;
    while (result == 0 && (got = read_line(file, line, kMaxLine + 2, &length)) != 0) {
        ++number;
        if (got < 0) {
            if (skipped)
                skipped(context, number, "longer than 1 MiB or holding a NUL");
            continue;
        }
        if (length == 0 || line[0] == '#')
            continue;
        struct pelto_binding binding;
        const char *why = parse_line(line, &binding);
        if (why) {
            if (skipped)
                skipped(context, number, why);
            continue;
        }
        struct numbered *grown = realloc(read, (count + 1) * sizeof(*grown));
        if (!grown) {
            free_binding(&binding);
            result = -1;
            break;
        }
        read = grown;
        read[count].binding = binding;
        read[count].line = number;
        ++count;
    }
    if (ferror(file))
        result = -1;
    free(line);
    fclose(file);
    if (result == 0 && count > 0)
        out->items = malloc(count * sizeof(*out->items));
    if (result == 0 && count > 0 && !out->items)
        result = -1;
    if (result != 0) {
        for (size_t i = 0; i < count; ++i)
            free_binding(&read[i].binding);
        free(read);
        return -1;
    }
    qsort(read, count, sizeof(*read), by_numbered_user);
    /* One line per user: with two, the answer would depend on the sort, so the user has none. */
    for (size_t i = 0; i < count;) {
        size_t same = i + 1;
        while (same < count && strcmp(read[same].binding.user, read[i].binding.user) == 0)
            ++same;
        if (same - i == 1) {
            out->items[out->count++] = read[i].binding;
        } else {
            for (size_t k = i; k < same; ++k) {
                if (skipped)
                    skipped(context, read[k].line, "its user has another line");
                free_binding(&read[k].binding);
            }
        }
        i = same;
    }
    free(read);
    return 0;
}

struct pelto_binding *pelto_bindings_find(const struct pelto_bindings *bindings, const char *user)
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

int pelto_binding_match(const struct pelto_binding *binding, const char *password)
{
    if (!binding || !password || *password == '\0')
        return -1;
    for (size_t i = 0; i < binding->hash_count && i < PELTO_MAX_SESSIONS; ++i) {
        if (hash_accepts(binding->hashes[i], password))
            return (int)i;
    }
    return -1;
}

bool pelto_binding_accepts(const struct pelto_binding *binding, const char *password)
{
    return pelto_binding_match(binding, password) >= 0;
}

enum pelto_topic_kind pelto_topic_kind_of(const char *topic)
{
    const size_t prefix = sizeof(kPrefix) - 1;
    if (!topic || strncmp(topic, kPrefix, prefix) != 0)
        return PELTO_TOPIC_FREE;
    const char *rest = topic + prefix;
    if (strncmp(rest, "channel/", 8) == 0 || strncmp(rest, "p2p/", 4) == 0)
        return PELTO_TOPIC_CLASS;
    if (strcmp(rest, "server") == 0 || strncmp(rest, "server/", 7) == 0)
        return PELTO_TOPIC_SERVICE;
    if (strcmp(rest, "user/heartbeat") == 0)
        return PELTO_TOPIC_HEARTBEAT;
    return PELTO_TOPIC_FREE;
}

bool pelto_is_checked_topic(const char *topic)
{
    return pelto_topic_kind_of(topic) != PELTO_TOPIC_FREE;
}

/* Whether the payload holds a NUL, raw or as the escape \u0000 (either case of the u): our messages never
 * carry one, and a C reader would end the text there while the clients' reader goes on. */
static bool holds_nul(const char *text, size_t length)
{
    if (memchr(text, '\0', length) != NULL)
        return true;
    for (const char *at = text; (at = memchr(at, '\\', (size_t)(text + length - at))) != NULL; ++at) {
        if (text + length - at >= 6 && (at[1] == 'u' || at[1] == 'U') && memcmp(at + 2, "0000", 4) == 0)
            return true;
    }
    return false;
}

/* Parses one JSON object and finds its one top-level "sender"; the verdict, with *root to be deleted. */
static enum pelto_sender_verdict read_envelope(const void *payload, size_t length, cJSON **root, const cJSON **sender)
{
    *root = NULL;
    *sender = NULL;
    if (!payload || length == 0)
        return PELTO_SENDER_NOT_JSON;
    const char *text = payload;
    if (holds_nul(text, length))
        return PELTO_SENDER_NUL;
    const char *end = NULL;
    /* The payload is not NUL-terminated: the parser gets its length, and only white space may follow. */
    *root = cJSON_ParseWithLengthOpts(text, length, &end, false);
    if (!*root)
        return PELTO_SENDER_NOT_JSON;
    for (const char *rest = end; rest && rest < text + length; ++rest) {
        if (!isspace((unsigned char)*rest))
            return PELTO_SENDER_NOT_JSON;
    }
    if (!cJSON_IsObject(*root))
        return PELTO_SENDER_NOT_JSON;
    for (const cJSON *item = (*root)->child; item; item = item->next) {
        /* Key comparison as the client's reader does it: exact, after escapes are decoded. */
        if (!item->string || strcmp(item->string, "sender") != 0)
            continue;
        if (*sender)
            return PELTO_SENDER_REPEATED;
        *sender = item;
    }
    if (!*sender || !cJSON_IsString(*sender) || !(*sender)->valuestring)
        return PELTO_SENDER_MISSING;
    return PELTO_SENDER_OK;
}

/* Whether a decoded text is exactly the expected id. No NUL gets past read_envelope, so the decoded text
 * ends where its C string ends and strcmp compares all of it. */
static bool is_expected(const char *text, const char *expected)
{
    return text && expected && strcmp(text, expected) == 0;
}

enum pelto_sender_verdict pelto_check_sender(const void *payload, size_t length, const char *expected)
{
    cJSON *root = NULL;
    const cJSON *sender = NULL;
    enum pelto_sender_verdict verdict = read_envelope(payload, length, &root, &sender);
    if (verdict == PELTO_SENDER_OK && !is_expected(sender->valuestring, expected))
        verdict = PELTO_SENDER_OTHER;
    cJSON_Delete(root);
    return verdict;
}

/* The object's one item of the key (NULL when there is none); false when the key is there twice. */
static bool unique_item(const cJSON *object, const char *key, const cJSON **found)
{
    *found = NULL;
    for (const cJSON *item = object->child; item; item = item->next) {
        if (!item->string || strcmp(item->string, key) != 0)
            continue;
        if (*found)
            return false;
        *found = item;
    }
    return true;
}

enum pelto_sender_verdict pelto_check_write(
    const char *topic, const void *payload, size_t length, bool retain, const char *expected)
{
    const enum pelto_topic_kind kind = pelto_topic_kind_of(topic);
    if (kind == PELTO_TOPIC_FREE)
        return PELTO_SENDER_OK;
    /* A retained presence or command would reach every member who subscribes later, long after it was said. */
    if (kind == PELTO_TOPIC_CLASS && retain)
        return PELTO_SENDER_RETAINED;
    cJSON *root = NULL;
    const cJSON *sender = NULL;
    enum pelto_sender_verdict verdict = read_envelope(payload, length, &root, &sender);
    if (verdict == PELTO_SENDER_OK && !is_expected(sender->valuestring, expected))
        verdict = PELTO_SENDER_OTHER;
    if (verdict == PELTO_SENDER_OK && kind == PELTO_TOPIC_HEARTBEAT) {
        /* The service counts the class time of the heartbeat's user_id; a key twice reads two ways. */
        const cJSON *data = NULL;
        const cJSON *user = NULL;
        if (!unique_item(root, "data", &data) || !cJSON_IsObject(data) || !unique_item(data, "user_id", &user)
            || !cJSON_IsString(user) || !is_expected(user->valuestring, expected))
            verdict = PELTO_SENDER_OTHER_USER;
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
    case PELTO_SENDER_NUL:
        return "a NUL character";
    case PELTO_SENDER_RETAINED:
        return "retained";
    case PELTO_SENDER_OTHER_USER:
        return "another user_id";
    }
    return "?";
}
