/*
 * Allocates length-prefixed UTF-16 strings and converts text between UTF-8 and UTF-16. A string is
 * one malloc block whose handle points past the prefix, so freeing it and reading its length both
 * step back through BlockOf. Both converters count what the full text needs even when the output
 * is too small, which lets a caller measure with capacity 0, allocate, then convert again.
 * Malformed input becomes U+FFFD rather than an error.
 */
#include "autostring/AutoString.h"

#include <stdlib.h>
#include <string.h>

/* The 32-bit byte count sits right before the first code unit; the block
 * starts there. */
#define PREFIX_BYTES sizeof(uint32_t)
#define REPLACEMENT 0xFFFDu

static uint32_t* BlockOf(const zvChar16* text) {
    return (uint32_t*)((char*)(uintptr_t)text - PREFIX_BYTES);
}

/* Three code units take 4 + 6 + 2 = 12 bytes, with 6 stored in the prefix; the final zero is not
   counted. */
zvAutoString zvAutoStringAlloc(const zvChar16* text, size_t length) {
    /* The byte count must fit in 32 bits, with room for prefix and terminator. */
    if (length > (UINT32_MAX - PREFIX_BYTES - sizeof(zvChar16)) / sizeof(zvChar16)) return NULL;
    size_t bytes = length * sizeof(zvChar16);
    char* block = (char*)malloc(PREFIX_BYTES + bytes + sizeof(zvChar16));
    if (block == NULL) return NULL;
    uint32_t stored = (uint32_t)bytes;
    memcpy(block, &stored, PREFIX_BYTES);
    zvChar16* units = (zvChar16*)(void*)(block + PREFIX_BYTES);
    if (text != NULL)
        memcpy(units, text, bytes);
    else
        memset(units, 0, bytes);
    units[length] = 0;
    return units;
}

zvAutoString zvAutoStringAllocUtf8(const char* utf8, size_t bytes) {
    if (utf8 == NULL) bytes = 0;
    /* The first pass only measures; the second writes the same count into the zero-filled units.
       Null input was cut to zero bytes, so it yields an allocated empty string, not null. */
    size_t length = zvUtf8ToUtf16(utf8, bytes, NULL, 0);
    zvAutoString text = zvAutoStringAlloc(NULL, length);
    if (text != NULL) zvUtf8ToUtf16(utf8, bytes, text, length);
    return text;
}

void zvAutoStringFree(zvAutoString text) {
    if (text != NULL) free(BlockOf(text));
}

uint32_t zvAutoStringByteLength(const zvChar16* text) {
    if (text == NULL) return 0;
    uint32_t stored;
    memcpy(&stored, BlockOf(text), PREFIX_BYTES);
    return stored;
}

size_t zvAutoStringLength(const zvChar16* text) { return zvAutoStringByteLength(text) / sizeof(zvChar16); }

/* Decodes one code point at utf8[*pos] and advances *pos; a malformed,
 * overlong, surrogate or truncated sequence yields U+FFFD and skips one byte. */
static uint32_t DecodeUtf8(const unsigned char* s, size_t bytes, size_t* pos) {
    /* Leads 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 only values past
       U+10FFFF, so they fall to the last branch together with stray continuation bytes. */
    unsigned char lead = s[*pos];
    uint32_t cp;
    size_t extra;
    uint32_t minimum;
    if (lead < 0x80) {
        *pos += 1;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        cp = lead & 0x1Fu;
        extra = 1;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        cp = lead & 0x0Fu;
        extra = 2;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        cp = lead & 0x07u;
        extra = 3;
        minimum = 0x10000;
    } else {
        *pos += 1;
        return REPLACEMENT;
    }
    /* The remaining count includes the lead byte. For a final E2 82, 2 <= 2 marks it truncated,
       and the next call replaces 82 separately. */
    if (bytes - *pos <= extra) {
        *pos += 1;
        return REPLACEMENT;
    }
    for (size_t i = 1; i <= extra; ++i) {
        unsigned char next = s[*pos + i];
        if ((next & 0xC0u) != 0x80u) {
            *pos += 1;
            return REPLACEMENT;
        }
        cp = (cp << 6) | (next & 0x3Fu);
    }
    /* E0 80 AF has the right shape but decodes to 0x2F, below its minimum of 0x800, so it is
       rejected as overlong. */
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        *pos += 1;
        return REPLACEMENT;
    }
    *pos += extra + 1;
    return cp;
}

size_t zvUtf8ToUtf16(const char* utf8, size_t bytes, zvChar16* out, size_t capacity) {
    const unsigned char* s = (const unsigned char*)utf8;
    size_t needed = 0;
    size_t pos = 0;
    while (pos < bytes) {
        uint32_t cp = DecodeUtf8(s, bytes, &pos);
        if (cp >= 0x10000) {
            /* U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00. The pair is written
               together or left out. */
            cp -= 0x10000;
            if (needed + 1 < capacity) {
                out[needed] = (zvChar16)(0xD800u + (cp >> 10));
                out[needed + 1] = (zvChar16)(0xDC00u + (cp & 0x3FFu));
            }
            needed += 2;
        } else {
            if (needed < capacity) out[needed] = (zvChar16)cp;
            needed += 1;
        }
    }
    return needed;
}

/* Returns the encoded size even when nothing is written, so the caller's running total passes the
   capacity and later characters are left out as well. */
static size_t PutUtf8(uint32_t cp, char* out, size_t capacity, size_t at) {
    unsigned char buffer[4];
    size_t count;
    if (cp < 0x80) {
        buffer[0] = (unsigned char)cp;
        count = 1;
    } else if (cp < 0x800) {
        buffer[0] = (unsigned char)(0xC0u | (cp >> 6));
        buffer[1] = (unsigned char)(0x80u | (cp & 0x3Fu));
        count = 2;
    } else if (cp < 0x10000) {
        buffer[0] = (unsigned char)(0xE0u | (cp >> 12));
        buffer[1] = (unsigned char)(0x80u | ((cp >> 6) & 0x3Fu));
        buffer[2] = (unsigned char)(0x80u | (cp & 0x3Fu));
        count = 3;
    } else {
        buffer[0] = (unsigned char)(0xF0u | (cp >> 18));
        buffer[1] = (unsigned char)(0x80u | ((cp >> 12) & 0x3Fu));
        buffer[2] = (unsigned char)(0x80u | ((cp >> 6) & 0x3Fu));
        buffer[3] = (unsigned char)(0x80u | (cp & 0x3Fu));
        count = 4;
    }
    /* A character is written whole or not at all. */
    if (at + count <= capacity) memcpy(out + at, buffer, count);
    return count;
}

size_t zvUtf16ToUtf8(const zvChar16* units, size_t length, char* out, size_t capacity) {
    size_t needed = 0;
    for (size_t i = 0; i < length; ++i) {
        uint32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            /* 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra increment consumes
               the second half. */
            cp = 0x10000u + ((cp - 0xD800u) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = REPLACEMENT;
        }
        needed += PutUtf8(cp, out, capacity, needed);
    }
    return needed;
}
