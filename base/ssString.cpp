/*
 * Implements the wide-text helpers: a printf-style formatter producing UTF-16, length, compare and
 * copy routines, heap-string helpers, and conversions among UTF-16, 8-bit text, UTF-8 and
 * byte-exact paths. FormatV parses each conversion's flags, width, precision and length, renders
 * numbers with the C library's 8-bit snprintf, widens that text and hands it to Emit for padding.
 * All output passes through Out, which counts past the buffer's end so that text is cut, not
 * overrun. Format and FormatString wrap FormatV. PathToWide escapes each byte that Utf8Sequence
 * rejects into U+DC80..U+DCFF, and PathFromWide restores it.
 */
#include "base/ssString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Output sink shared by FormatV and Emit: it writes into buf while space remains, and len counts
// every character the full output would have.
struct Out {
    char16_t* buf;
    size_t cap;
    size_t len = 0;
    void Put(char16_t c) {
        // Writes only while a slot is left for the terminator, but len still grows: with cap 4 and
        // output "hello" the buffer gets "hel" and len ends at 5.
        if (len + 1 < cap)
            buf[len] = c;
        ++len;
    }
    // Terminates after the last stored character, at len or at cap-1 when the output was cut; with
    // cap 0 nothing is written at all.
    void Finish() {
        if (cap == 0)
            return;
        buf[len < cap ? len : cap - 1] = 0;
    }
};

// Pads and writes one converted field.
void Emit(Out& out, const std::u16string& body, int width, bool left, bool zero, bool numeric) {
    // pad is how many fill characters the field needs. Width 6 and body "-42" give 3, which
    // becomes "-00042" with zero fill, "   -42" right-aligned with spaces and "-42   "
    // left-aligned.
    int pad = width - static_cast<int>(body.size());
    size_t start = 0;
    // Zero fill applies only to numeric fields that are right-aligned; with the '-' flag the field
    // falls back to trailing spaces.
    if (pad > 0 && zero && !left && numeric) {
        // Zero padding goes after a sign or a 0x prefix.
        if (!body.empty() && (body[0] == u'-' || body[0] == u'+' || body[0] == u' ')) {
            out.Put(body[0]);
            start = 1;
        }
        // A 0x or 0X prefix is also kept ahead of the zeros, so "0x1f" at width 7 becomes
        // "0x0001f".
        if (body.size() >= start + 2 && body[start] == u'0' &&
            (body[start + 1] == u'x' || body[start + 1] == u'X')) {
            out.Put(body[start]);
            out.Put(body[start + 1]);
            start += 2;
        }
        for (; pad > 0; --pad)
            out.Put(u'0');
    } else if (pad > 0 && !left) {
        for (; pad > 0; --pad)
            out.Put(u' ');
    }
    for (size_t i = start; i < body.size(); ++i)
        out.Put(body[i]);
    // Only a left-aligned field reaches here with pad left over, because both branches above drain
    // it to zero.
    for (; pad > 0; --pad)
        out.Put(u' ');
}

// Widens each byte to the code unit of the same value (0..255); used for the text that snprintf
// produces.
std::u16string WidenAscii(const char* s) {
    std::u16string r;
    for (; *s; ++s)
        r += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return r;
}

}  // namespace

// Returns the number of characters stored before the terminator, which is less than the full
// output when capacity cuts it short.
size_t FormatV(char16_t* buffer, size_t capacity, const char16_t* format, va_list args) {
    Out out{buffer, capacity};
    // A null format yields an empty, terminated buffer whenever capacity allows.
    if (format == nullptr) {
        out.Finish();
        return 0;
    }
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%') {
            out.Put(*p);
            continue;
        }
        ++p;
        // A '%' at the very end of the format is dropped.
        if (*p == 0)
            break;
        if (*p == u'%') {
            out.Put(u'%');
            continue;
        }
        bool left = false, zero = false, plus = false, space = false, alt = false;
        // Flags may repeat and come in any order; each one only sets its switch.
        for (;; ++p) {
            if (*p == u'-') left = true;
            else if (*p == u'0') zero = true;
            else if (*p == u'+') plus = true;
            else if (*p == u' ') space = true;
            else if (*p == u'#') alt = true;
            else break;
        }
        int width = 0;
        // A '*' width is read from the arguments; a negative value means left-aligned at its
        // absolute width.
        if (*p == u'*') {
            width = va_arg(args, int);
            if (width < 0) {
                left = true;
                width = -width;
            }
            ++p;
        } else {
            while (*p >= u'0' && *p <= u'9')
                width = width * 10 + (*p++ - u'0');
        }
        // -1 means no precision. A negative value from '.*' also stays negative, so it counts as
        // none below.
        int precision = -1;
        if (*p == u'.') {
            ++p;
            precision = 0;
            if (*p == u'*') {
                precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9')
                    precision = precision * 10 + (*p++ - u'0');
            }
        }
        // These caps keep every field bounded, whatever width or precision the format asks for.
        if (width > 1024)
            width = 1024;
        if (precision > 512)
            precision = 512;
        int longness = 0;  // 0 int, 1 long, 2 long long, -1 short
        bool narrowText = false;
        // Each 'l' adds one (l is long, ll is long long). 'h' marks short and also switches %s to
        // 8-bit text. I64 means a 64-bit argument.
        for (;; ++p) {
            if (*p == u'l') ++longness;
            else if (*p == u'h') { longness = -1; narrowText = true; }
            else if (*p == u'I' && p[1] == u'6' && p[2] == u'4') { longness = 2; p += 2; }
            else break;
        }
        const char16_t conv = *p;
        // A format that ends after its flags, width or length stops the output there.
        if (conv == 0)
            break;
        char spec[32];
        switch (conv) {
        case u'd':
        case u'i': {
            // The argument is read at the size its length modifier names, then widened to long
            // long; short arguments arrive promoted to int.
            long long v = longness >= 2 ? va_arg(args, long long)
                        : longness == 1 ? va_arg(args, long) : va_arg(args, int);
            // Only the sign flags and the precision go into the 8-bit spec; width and '-' are left
            // to Emit. For %+05d and 42 the spec is %+.1lld, snprintf gives +42, and Emit makes
            // +0042.
            std::snprintf(spec, sizeof spec, "%%%s%s.%dlld", plus ? "+" : "", space ? " " : "",
                          precision < 0 ? 1 : precision);
            char tmp[64];
            std::snprintf(tmp, sizeof tmp, spec, v);
            // Zero fill is dropped when a precision is given, as the C printf does for integers.
            Emit(out, WidenAscii(tmp), width, left, zero && precision < 0, true);
            break;
        }
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            unsigned long long v = longness >= 2 ? va_arg(args, unsigned long long)
                                 : longness == 1 ? va_arg(args, unsigned long)
                                                 : va_arg(args, unsigned int);
            const char c = conv == u'u' ? 'u' : conv == u'x' ? 'x' : conv == u'X' ? 'X' : 'o';
            // '#' passes through, so %#x of 31 gives 0x1f, whose prefix Emit keeps ahead of any
            // zero fill.
            std::snprintf(spec, sizeof spec, "%%%s.%dll%c", alt ? "#" : "",
                          precision < 0 ? 1 : precision, c);
            char tmp[64];
            std::snprintf(tmp, sizeof tmp, spec, v);
            Emit(out, WidenAscii(tmp), width, left, zero && precision < 0, true);
            break;
        }
        case u'p': {
            char tmp[32];
            std::snprintf(tmp, sizeof tmp, "%p", va_arg(args, void*));
            // Pointers use the C library's own %p text and are padded only with spaces.
            Emit(out, WidenAscii(tmp), width, left, false, false);
            break;
        }
        case u'c':
        case u'C': {
            const int c = va_arg(args, int);
            // The argument is cut to one 16-bit code unit.
            Emit(out, std::u16string(1, static_cast<char16_t>(c)), width, left, false, false);
            break;
        }
        case u's':
        case u'S': {
            std::u16string body;
            // %hs and %S read an 8-bit string and widen each byte; %s and %ls read UTF-16 text.
            if (narrowText || conv == u'S') {
                const char* s = va_arg(args, const char*);
                if (s == nullptr)
                    s = "(null)";
                // A precision limits how many characters are taken, so %.3s of "abcdef" gives
                // "abc".
                for (; *s && (precision < 0 || static_cast<int>(body.size()) < precision); ++s)
                    body += static_cast<char16_t>(static_cast<unsigned char>(*s));
            } else {
                const char16_t* s = va_arg(args, const char16_t*);
                if (s == nullptr)
                    s = u"(null)";
                for (; *s && (precision < 0 || static_cast<int>(body.size()) < precision); ++s)
                    body += *s;
            }
            Emit(out, body, width, left, false, false);
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G': {
            // Doubles keep all their flags in the spec, with precision 6 when none is given.
            const double v = va_arg(args, double);
            std::snprintf(spec, sizeof spec, "%%%s%s%s.%d%c", plus ? "+" : "", space ? " " : "",
                          alt ? "#" : "", precision < 0 ? 6 : precision, static_cast<char>(conv));
            char tmp[600];
            std::snprintf(tmp, sizeof tmp, spec, v);
            // Unlike the integer cases, zero fill is kept here even when a precision is given.
            Emit(out, WidenAscii(tmp), width, left, zero, true);
            break;
        }
        default:
            // An unknown conversion is written as it stands.
            out.Put(u'%');
            out.Put(conv);
            break;
        }
    }
    out.Finish();
    // Reports what was stored: min(len, capacity-1), or 0 for capacity 0.
    return out.len < capacity ? out.len : (capacity == 0 ? 0 : capacity - 1);
}

size_t Format(char16_t* out, size_t capacity, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const size_t n = FormatV(out, capacity, format, args);
    va_end(args);
    return n;
}

// Formats into a 1024-unit stack buffer, so results longer than 1023 characters are cut; n counts
// only what was stored.
std::u16string FormatString(const char16_t* format, ...) {
    char16_t buf[1024];
    va_list args;
    va_start(args, format);
    const size_t n = FormatV(buf, 1024, format, args);
    va_end(args);
    return std::u16string(buf, n);
}

// A null pointer counts as length 0.
size_t WStrLen(const char16_t* text) {
    size_t n = 0;
    if (text != nullptr)
        while (text[n])
            ++n;
    return n;
}

// Compares code units as unsigned 16-bit values and returns -1, 0 or 1; neither pointer is checked
// for null.
int WStrCmp(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (*a == 0)
            return 0;
    }
}

// Only A-Z are folded, to a-z, so ordering uses the lower-case values: "B" sorts after "_" because
// 'b' (0x62) exceeds '_' (0x5F).
int WStrICmp(const char16_t* a, const char16_t* b) {
    auto fold = [](char16_t c) -> char16_t {
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    };
    for (;; ++a, ++b) {
        const char16_t x = fold(*a), y = fold(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

// Capacity 0 writes nothing, a null text gives an empty string, and longer text is cut to
// capacity-1 characters.
void WStrCopy(char16_t* out, size_t capacity, const char16_t* text) {
    if (capacity == 0)
        return;
    size_t i = 0;
    if (text != nullptr)
        for (; i + 1 < capacity && text[i]; ++i)
            out[i] = text[i];
    out[i] = 0;
}

// Copies the terminator too; returns null when text is null or malloc fails.
char16_t* WStrDup(const char16_t* text) {
    if (text == nullptr)
        return nullptr;
    const size_t n = WStrLen(text);
    auto* copy = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, text, (n + 1) * sizeof(char16_t));
    return copy;
}

void WStrFree(char16_t* text) { std::free(text); }

// The length of buffer's current string is taken as its room. With buffer "hello" and text "hi"
// the copy happens in place, but the buffer then reads as length 2, so a later "abc" gets a fresh
// allocation. memmove lets text lie inside buffer. A null text frees buffer and returns null.
char16_t* WStrAssign(char16_t* buffer, const char16_t* text) {
    if (buffer != nullptr && text != nullptr && WStrLen(text) <= WStrLen(buffer)) {
        std::memmove(buffer, text, (WStrLen(text) + 1) * sizeof(char16_t));
        return buffer;
    }
    std::free(buffer);
    return WStrDup(text);
}

// Odd sizes are rounded up by one so the block holds whole code units (5 bytes gives 6). calloc
// zeroes the block, which makes it an empty string; the result is null if calloc fails.
char16_t* AllocText(size_t bytes) {
    if (bytes < 2)
        bytes = 2;
    auto* block = static_cast<char16_t*>(std::calloc(1, bytes + (bytes & 1)));
    return block;
}

// Treats each byte as the code unit of the same value; null gives an empty string.
std::u16string Widen(const char* text) {
    std::u16string r;
    if (text != nullptr)
        for (; *text; ++text)
            r += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return r;
}

namespace {
// One character as UTF-8.
void AppendUtf8(std::string& out, uint32_t c) {
    // Encodes one code point in 1 to 4 bytes, so U+00E9 becomes C3 A9. Values are taken as given,
    // so a lone surrogate yields its three-byte form.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One character as UTF-16: itself, or a surrogate pair past U+FFFF.
void AppendUtf16(std::u16string& out, uint32_t c) {
    // U+1F600 becomes D83D DE00: after subtracting 0x10000, 0xF600 >> 10 is 0x3D and 0xF600 &
    // 0x3FF is 0x200.
    if (c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}
}  // namespace

// Converts UTF-16 to UTF-8; null gives an empty string.
std::string Narrow(const char16_t* text) {
    std::string r;
    if (text == nullptr)
        return r;
    for (; *text; ++text) {
        uint32_t c = *text;
        // A high surrogate followed by a low one is joined into one code point and both are
        // consumed; any other surrogate is encoded alone. Reading text[1] stays in bounds because
        // text[0] is not the terminator.
        if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
            ++text;
        }
        AppendUtf8(r, c);
    }
    return r;
}

// Decodes UTF-8 into UTF-16 and writes '?' for bytes that cannot start or continue a sequence.
// Lead bytes are classified only by their top bits, so overlong forms and encoded surrogates
// decode to whatever value they carry.
std::u16string FromUtf8(const std::string& text) {
    std::u16string r;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp;
        size_t n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
        else { r += u'?'; ++i; continue; }
        // A sequence cut off by the end of the input becomes one '?' and ends decoding.
        if (i + n > text.size()) {
            r += u'?';
            break;
        }
        bool ok = true;
        for (size_t k = 1; k < n; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) { ok = false; break; }
            cp = cp << 6 | (cc & 0x3F);
        }
        // After a bad continuation byte only the lead byte is skipped, so the bytes after it are
        // decoded afresh.
        i += ok ? n : 1;
        if (!ok) { r += u'?'; continue; }
        AppendUtf16(r, cp);
    }
    return r;
}

namespace {
// The length of the well-formed UTF-8 sequence at text[i] and its
// character, or 0 when the byte there does not start one (overlong forms,
// encoded surrogates and values past U+10FFFF are not well-formed).
size_t Utf8Sequence(const std::string& text, size_t i, uint32_t& cp) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n;
    uint32_t min;
    if (c < 0x80) { cp = c; return 1; }
    // C0 and C1 are refused outright, because they can only start overlong two-byte forms.
    if (c >= 0xC2 && c <= 0xDF) { cp = c & 0x1F; n = 2; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { cp = c & 0x07; n = 4; min = 0x10000; }
    else return 0;
    if (i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (cc & 0x3F);
    }
    // min rejects overlong forms (E0 80 80 decodes to 0, below 0x800); the other tests reject
    // values past U+10FFFF and UTF-16 surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
    return n;
}

}  // namespace

// Each rejected byte is kept as 0xDC00 | byte. ASCII always forms a valid sequence, so only bytes
// 0x80..0xFF are escaped; a stray 0xE9 becomes U+DCE9.
std::u16string PathToWide(const std::string& path) {
    std::u16string r;
    for (size_t i = 0; i < path.size();) {
        uint32_t cp = 0;
        const size_t n = Utf8Sequence(path, i, cp);
        if (n == 0) {
            r += static_cast<char16_t>(0xDC00 | static_cast<unsigned char>(path[i]));
            ++i;
            continue;
        }
        i += n;
        AppendUtf16(r, cp);
    }
    return r;
}

std::string PathFromWide(const char16_t* path) {
    std::string r;
    if (path == nullptr)
        return r;
    for (; *path; ++path) {
        const uint32_t c = *path;
        // A surrogate pair is written as one four-byte character, undoing what PathToWide produced
        // for a character past U+FFFF.
        if (c >= 0xD800 && c < 0xDC00 && path[1] >= 0xDC00 && path[1] < 0xE000) {
            AppendUtf8(r, 0x10000 + ((c - 0xD800) << 10) + (path[1] - 0xDC00));
            ++path;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            r += static_cast<char>(c & 0xFF);  // a byte kept as it was
        } else {
            // Everything else is encoded as UTF-8, including lone surrogates outside
            // U+DC80..U+DCFF.
            AppendUtf8(r, c);
        }
    }
    return r;
}
