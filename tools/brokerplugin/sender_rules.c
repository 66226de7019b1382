#include "sender_rules.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <ctype.h>
#include <errno.h>
#include <limits.h>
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

/* The plugin reads a message strictly as the standard writes JSON (RFC 8259), and no further: whatever it passes,
 * every reader that keeps to the standard reads alike, and the clients, which read the same texts, read no other
 * sender. A reader more lenient than the clients' would pass spellings that it reads as the writer's id and another
 * reader as someone else's (a malformed \u escape read as a NUL, a control byte taken for white space). It
 * allocates nothing and decodes only the few values it compares. */

/* Far deeper than any message of ours nests, and far below the depth where the clients' parser gives up (1024). */
enum
{
    kMaxDepth = 256,
};

/* Numbers whose size no double holds, or holds only with lost precision, read differently from reader to reader
 * (infinity, zero, a refusal): a value of 1e308 or more, or a nonzero one below 1e-307, is refused. */
enum
{
    kMaxDecimalExponent = 308,
    kMinDecimalExponent = -307,
};

/* Compares a decoded text with an expected one as its bytes come, without keeping them. */
struct text_match
{
    const char *want; /* NULL: matches nothing */
    size_t length;
    size_t at;
    bool same;
};

static void match_begin(struct text_match *match, const char *want)
{
    match->want = want;
    match->length = want ? strlen(want) : 0;
    match->at = 0;
    match->same = want != NULL;
}

static bool match_end(const struct text_match *match)
{
    return match->same && match->at == match->length;
}

/* The texts a string being read is compared with. */
struct matches
{
    struct text_match *items;
    size_t count;
};

static void match_byte(const struct matches *to, unsigned char byte)
{
    for (size_t i = 0; i < to->count; ++i) {
        struct text_match *match = &to->items[i];
        if (match->same && match->at < match->length && (unsigned char)match->want[match->at] == byte)
            ++match->at;
        else
            match->same = false;
    }
}

/* What the message's envelope says, as far as the rules look. */
struct envelope
{
    int senders; /* top-level "sender" keys */
    bool sender_text; /* the (last) sender is a string */
    bool sender_expected; /* ... and it is the expected id */
    int datas; /* top-level "data" keys */
    bool data_object;
    int user_ids; /* "user_id" keys of the data objects */
    bool user_id_text;
    bool user_id_expected;
};

struct reader
{
    const unsigned char *at;
    const unsigned char *end;
    const char *expected;
    struct envelope found;
    enum pelto_sender_verdict failure; /* NOT_JSON or NUL once reading failed */
};

/* Where a value sits: the roles whose values the rules compare. */
enum place
{
    PLACE_OTHER = 0,
    PLACE_TOP, /* the message's object */
    PLACE_SENDER, /* the value of the top-level "sender" */
    PLACE_DATA, /* the value of the top-level "data" */
    PLACE_USER_ID, /* the value of a "user_id" of the data */
};

static bool fail(struct reader *r, enum pelto_sender_verdict why)
{
    if (r->failure == PELTO_SENDER_OK)
        r->failure = why;
    return false;
}

/* Only the four white-space bytes of the standard: a reader that takes a control byte for white space reads
 * texts the others refuse. */
static void skip_space(struct reader *r)
{
    while (r->at < r->end && (*r->at == ' ' || *r->at == '\t' || *r->at == '\n' || *r->at == '\r'))
        ++r->at;
}

static int hex_digit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* Reads "\uXXXX" at r->at (the backslash): exactly four hex digits. */
static bool read_unit(struct reader *r, unsigned *unit)
{
    if (r->end - r->at < 6 || r->at[0] != '\\' || r->at[1] != 'u')
        return false;
    unsigned value = 0;
    for (int i = 2; i < 6; ++i) {
        const int digit = hex_digit(r->at[i]);
        if (digit < 0)
            return false;
        value = value * 16 + (unsigned)digit;
    }
    r->at += 6;
    *unit = value;
    return true;
}

static void match_code_point(const struct matches *match, unsigned point)
{
    if (point < 0x80) {
        match_byte(match, (unsigned char)point);
    } else if (point < 0x800) {
        match_byte(match, (unsigned char)(0xc0 | (point >> 6)));
        match_byte(match, (unsigned char)(0x80 | (point & 0x3f)));
    } else if (point < 0x10000) {
        match_byte(match, (unsigned char)(0xe0 | (point >> 12)));
        match_byte(match, (unsigned char)(0x80 | ((point >> 6) & 0x3f)));
        match_byte(match, (unsigned char)(0x80 | (point & 0x3f)));
    } else {
        match_byte(match, (unsigned char)(0xf0 | (point >> 18)));
        match_byte(match, (unsigned char)(0x80 | ((point >> 12) & 0x3f)));
        match_byte(match, (unsigned char)(0x80 | ((point >> 6) & 0x3f)));
        match_byte(match, (unsigned char)(0x80 | (point & 0x3f)));
    }
}

/* The length of the well-formed UTF-8 sequence at r->at (its first byte 0x80 or above), 0 for none: no overlong
 * form, no surrogate, nothing above U+10FFFF. */
static size_t utf8_length(const struct reader *r)
{
    const unsigned char *s = r->at;
    const size_t left = (size_t)(r->end - s);
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    size_t length;
    if (s[0] >= 0xc2 && s[0] <= 0xdf) {
        length = 2;
    } else if (s[0] >= 0xe0 && s[0] <= 0xef) {
        length = 3;
        if (s[0] == 0xe0)
            low = 0xa0;
        else if (s[0] == 0xed)
            high = 0x9f;
    } else if (s[0] >= 0xf0 && s[0] <= 0xf4) {
        length = 4;
        if (s[0] == 0xf0)
            low = 0x90;
        else if (s[0] == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    if (left < length || s[1] < low || s[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (s[i] < 0x80 || s[i] > 0xbf)
            return 0;
    }
    return length;
}

/* Reads the string at r->at (its opening quote), handing its decoded UTF-8 to match (which may be NULL). A raw
 * control byte, an escape the standard does not have, a \u without four hex digits, a surrogate that is not
 * half of a pair and malformed UTF-8 are refused; so is a NUL, raw or escaped, at which a C reader would end
 * the text while the others read on. */
static bool read_string(struct reader *r, const struct matches *match)
{
    ++r->at;
    while (r->at < r->end) {
        /* Most of a long text is plain ASCII that nothing compares: passed over in a tight loop. */
        if (match->count == 0) {
            while (r->at < r->end && *r->at >= 0x20 && *r->at < 0x80 && *r->at != '"' && *r->at != '\\')
                ++r->at;
            if (r->at == r->end)
                break;
        }
        const unsigned char c = *r->at;
        if (c == '"') {
            ++r->at;
            return true;
        }
        if (c == '\0')
            return fail(r, PELTO_SENDER_NUL);
        if (c < 0x20)
            return fail(r, PELTO_SENDER_NOT_JSON);
        if (c >= 0x80) {
            const size_t length = utf8_length(r);
            if (length == 0)
                return fail(r, PELTO_SENDER_NOT_JSON);
            for (size_t i = 0; i < length; ++i)
                match_byte(match, r->at[i]);
            r->at += length;
            continue;
        }
        if (c != '\\') {
            match_byte(match, c);
            ++r->at;
            continue;
        }
        if (r->end - r->at < 2)
            return fail(r, PELTO_SENDER_NOT_JSON);
        static const char kEscapes[] = "\"\\/bfnrt";
        static const char kMeanings[] = "\"\\/\b\f\n\r\t";
        const char *escape = r->at[1] != '\0' ? strchr(kEscapes, r->at[1]) : NULL;
        if (escape) {
            match_byte(match, (unsigned char)kMeanings[escape - kEscapes]);
            r->at += 2;
            continue;
        }
        unsigned unit = 0;
        if (!read_unit(r, &unit))
            return fail(r, PELTO_SENDER_NOT_JSON);
        if (unit == 0)
            return fail(r, PELTO_SENDER_NUL);
        if (unit >= 0xdc00 && unit <= 0xdfff)
            return fail(r, PELTO_SENDER_NOT_JSON);
        if (unit >= 0xd800 && unit <= 0xdbff) {
            unsigned second = 0;
            if (!read_unit(r, &second) || second < 0xdc00 || second > 0xdfff)
                return fail(r, PELTO_SENDER_NOT_JSON);
            unit = 0x10000 + ((unit - 0xd800) << 10) + (second - 0xdc00);
        }
        match_code_point(match, unit);
    }
    return fail(r, PELTO_SENDER_NOT_JSON);
}

static bool is_digit(const struct reader *r)
{
    return r->at < r->end && *r->at >= '0' && *r->at <= '9';
}

/* -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, of a size a double holds. */
static bool read_number(struct reader *r)
{
    if (r->at < r->end && *r->at == '-')
        ++r->at;
    if (!is_digit(r))
        return fail(r, PELTO_SENDER_NOT_JSON);
    /* The value is 0.d... times 10 to this power, d its first nonzero digit. */
    long long power = 0;
    bool nonzero = false;
    if (*r->at == '0') {
        ++r->at;
        if (is_digit(r))
            return fail(r, PELTO_SENDER_NOT_JSON);
    } else {
        nonzero = true;
        for (; is_digit(r); ++r->at) {
            if (power < INT_MAX)
                ++power;
        }
    }
    if (r->at < r->end && *r->at == '.') {
        ++r->at;
        if (!is_digit(r))
            return fail(r, PELTO_SENDER_NOT_JSON);
        for (; is_digit(r); ++r->at) {
            if (nonzero)
                continue;
            if (*r->at != '0')
                nonzero = true;
            else if (power > -INT_MAX)
                --power;
        }
    }
    if (r->at < r->end && (*r->at == 'e' || *r->at == 'E')) {
        ++r->at;
        bool negative = false;
        if (r->at < r->end && (*r->at == '+' || *r->at == '-'))
            negative = *r->at++ == '-';
        if (!is_digit(r))
            return fail(r, PELTO_SENDER_NOT_JSON);
        long long exponent = 0;
        for (; is_digit(r); ++r->at) {
            if (exponent < INT_MAX)
                exponent = exponent * 10 + (*r->at - '0');
        }
        power += negative ? -exponent : exponent;
    }
    /* 1e308 or more, or below 1e-307. */
    if (nonzero && (power > kMaxDecimalExponent || power <= kMinDecimalExponent))
        return fail(r, PELTO_SENDER_NOT_JSON);
    return true;
}

static bool read_word(struct reader *r, const char *word)
{
    const size_t length = strlen(word);
    if ((size_t)(r->end - r->at) < length || memcmp(r->at, word, length) != 0)
        return fail(r, PELTO_SENDER_NOT_JSON);
    r->at += length;
    return true;
}

static bool read_value(struct reader *r, int depth, enum place place);

/* Reads the object at r->at (its opening brace). */
static bool read_object(struct reader *r, int depth, enum place place)
{
    if (depth > kMaxDepth)
        return fail(r, PELTO_SENDER_NOT_JSON);
    ++r->at;
    skip_space(r);
    if (r->at < r->end && *r->at == '}') {
        ++r->at;
        return true;
    }
    for (;;) {
        if (r->at >= r->end || *r->at != '"')
            return fail(r, PELTO_SENDER_NOT_JSON);
        /* Keys are compared as decoded: "\u0073ender" is "sender" to every reader. */
        struct text_match names[2];
        struct matches keys = {names, 0};
        if (place == PLACE_TOP) {
            match_begin(&names[0], "sender");
            match_begin(&names[1], "data");
            keys.count = 2;
        } else if (place == PLACE_DATA) {
            match_begin(&names[0], "user_id");
            keys.count = 1;
        }
        if (!read_string(r, &keys))
            return false;
        skip_space(r);
        if (r->at >= r->end || *r->at != ':')
            return fail(r, PELTO_SENDER_NOT_JSON);
        ++r->at;
        skip_space(r);
        enum place inner = PLACE_OTHER;
        if (place == PLACE_TOP && match_end(&names[0]))
            inner = PLACE_SENDER;
        else if (place == PLACE_TOP && match_end(&names[1]))
            inner = PLACE_DATA;
        else if (place == PLACE_DATA && match_end(&names[0]))
            inner = PLACE_USER_ID;
        if (!read_value(r, depth, inner))
            return false;
        skip_space(r);
        if (r->at < r->end && *r->at == ',') {
            ++r->at;
            skip_space(r);
            continue;
        }
        if (r->at < r->end && *r->at == '}') {
            ++r->at;
            return true;
        }
        return fail(r, PELTO_SENDER_NOT_JSON);
    }
}

static bool read_array(struct reader *r, int depth)
{
    if (depth > kMaxDepth)
        return fail(r, PELTO_SENDER_NOT_JSON);
    ++r->at;
    skip_space(r);
    if (r->at < r->end && *r->at == ']') {
        ++r->at;
        return true;
    }
    for (;;) {
        if (!read_value(r, depth, PLACE_OTHER))
            return false;
        skip_space(r);
        if (r->at < r->end && *r->at == ',') {
            ++r->at;
            skip_space(r);
            continue;
        }
        if (r->at < r->end && *r->at == ']') {
            ++r->at;
            return true;
        }
        return fail(r, PELTO_SENDER_NOT_JSON);
    }
}

/* Reads the value at r->at (white space before it already skipped) at the depth of the container holding it. */
static bool read_value(struct reader *r, int depth, enum place place)
{
    if (r->at >= r->end)
        return fail(r, PELTO_SENDER_NOT_JSON);
    const unsigned char c = *r->at;
    struct envelope *found = &r->found;
    if (place == PLACE_SENDER) {
        ++found->senders;
        found->sender_text = c == '"';
        found->sender_expected = false;
    } else if (place == PLACE_DATA) {
        ++found->datas;
        found->data_object = c == '{';
    } else if (place == PLACE_USER_ID) {
        ++found->user_ids;
        found->user_id_text = c == '"';
        found->user_id_expected = false;
    }
    switch (c) {
    case '{':
        return read_object(r, depth + 1, place == PLACE_TOP || place == PLACE_DATA ? place : PLACE_OTHER);
    case '[':
        return read_array(r, depth + 1);
    case '"': {
        struct text_match value;
        const bool compared = place == PLACE_SENDER || place == PLACE_USER_ID;
        match_begin(&value, r->expected);
        const struct matches to = {&value, compared ? 1 : 0};
        if (!read_string(r, &to))
            return false;
        if (place == PLACE_SENDER)
            found->sender_expected = match_end(&value);
        else if (place == PLACE_USER_ID)
            found->user_id_expected = match_end(&value);
        return true;
    }
    case 't':
        return read_word(r, "true");
    case 'f':
        return read_word(r, "false");
    case 'n':
        return read_word(r, "null");
    default:
        return read_number(r);
    }
}

/* Reads the message as one JSON object and what its envelope says; PELTO_SENDER_OK, NOT_JSON or NUL. */
static enum pelto_sender_verdict read_message(
    const void *payload, size_t length, const char *expected, struct envelope *found)
{
    memset(found, 0, sizeof(*found));
    if (!payload || length == 0)
        return PELTO_SENDER_NOT_JSON;
    /* A raw NUL anywhere, even where the text is broken anyway: readers differ on where a text ends. */
    if (memchr(payload, '\0', length) != NULL)
        return PELTO_SENDER_NUL;
    struct reader r;
    memset(&r, 0, sizeof(r));
    r.at = payload;
    r.end = r.at + length;
    r.expected = expected;
    r.failure = PELTO_SENDER_OK;
    /* A byte order mark before the text: the standard lets a reader pass over it, and the clients do. */
    if (length >= 3 && r.at[0] == 0xef && r.at[1] == 0xbb && r.at[2] == 0xbf)
        r.at += 3;
    skip_space(&r);
    if (r.at >= r.end || *r.at != '{')
        return PELTO_SENDER_NOT_JSON;
    if (!read_value(&r, 0, PLACE_TOP))
        return r.failure;
    /* Nothing but white space after the object. */
    skip_space(&r);
    if (r.at != r.end)
        return PELTO_SENDER_NOT_JSON;
    *found = r.found;
    return PELTO_SENDER_OK;
}

/* The verdict on the top-level sender of a message that read. */
static enum pelto_sender_verdict sender_verdict(const struct envelope *found)
{
    /* Readers differ on which of two keys counts. */
    if (found->senders > 1)
        return PELTO_SENDER_REPEATED;
    if (found->senders == 0 || !found->sender_text)
        return PELTO_SENDER_MISSING;
    return found->sender_expected ? PELTO_SENDER_OK : PELTO_SENDER_OTHER;
}

enum pelto_sender_verdict pelto_check_sender(const void *payload, size_t length, const char *expected)
{
    struct envelope found;
    const enum pelto_sender_verdict verdict = read_message(payload, length, expected, &found);
    return verdict != PELTO_SENDER_OK ? verdict : sender_verdict(&found);
}

enum pelto_sender_verdict pelto_check_write(
    const char *topic, const void *payload, size_t length, bool retain, const char *expected)
{
    const enum pelto_topic_kind kind = pelto_topic_kind_of(topic);
    if (kind == PELTO_TOPIC_FREE)
        return PELTO_SENDER_OK;
    /* A retained message would reach everyone who subscribes later, long after it was said: a member's leave
     * at each re-entry, a report or heartbeat at each start of the service. Ours are never retained. */
    if (retain)
        return PELTO_SENDER_RETAINED;
    struct envelope found;
    enum pelto_sender_verdict verdict = read_message(payload, length, expected, &found);
    if (verdict == PELTO_SENDER_OK)
        verdict = sender_verdict(&found);
    /* The service counts the class time of the heartbeat's data.user_id: one data object with one user_id, the
     * writer's own. */
    if (verdict == PELTO_SENDER_OK && kind == PELTO_TOPIC_HEARTBEAT
        && (found.datas != 1 || !found.data_object || found.user_ids != 1 || !found.user_id_text
            || !found.user_id_expected))
        verdict = PELTO_SENDER_OTHER_USER;
    return verdict;
}

const char *pelto_sender_verdict_text(enum pelto_sender_verdict verdict)
{
    switch (verdict) {
    case PELTO_SENDER_OK:
        return "own id";
    case PELTO_SENDER_NOT_JSON:
        return "not one JSON object by the standard";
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
