// Wide-text helpers. Text is UTF-16 (char16_t) throughout the game; archive
// member names and roster texts are 8-bit and widened for display.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// Formats like the runtime's wide printf: %d %i %u %x %X %c %s (wide text)
// %hs (8-bit text) %f %e %g and %%, with flags (- 0 + space #), width,
// precision and '*'. Always terminates; returns the characters written.
size_t FormatV(char16_t* out, size_t capacity, const char16_t* format, va_list args);
size_t Format(char16_t* out, size_t capacity, const char16_t* format, ...);
std::u16string FormatString(const char16_t* format, ...);

size_t WStrLen(const char16_t* text);
int WStrCmp(const char16_t* a, const char16_t* b);
// Compares ignoring ASCII case.
int WStrICmp(const char16_t* a, const char16_t* b);
// Copies at most capacity-1 characters and terminates.
void WStrCopy(char16_t* out, size_t capacity, const char16_t* text);

// A new heap copy of a wide string (free with WStrFree), or null for null.
char16_t* WStrDup(const char16_t* text);
void WStrFree(char16_t* text);
// The buffer to use for `text`: `buffer` itself when it holds a string at
// least as long as `text` (which is copied into it), otherwise a new copy
// (the old buffer is freed).
char16_t* WStrAssign(char16_t* buffer, const char16_t* text);
// A heap block of max(bytes, 2) bytes holding an empty wide string.
char16_t* AllocText(size_t bytes);

// 8-bit and UTF-8 conversions.
std::u16string Widen(const char* text);
std::string Narrow(const char16_t* text);      // UTF-8
std::u16string FromUtf8(const std::string& text);

// File paths as wide text and back, without loss: a path is bytes, and
// every byte string comes back as it went in. Well-formed UTF-8 becomes its
// characters; each byte that is not part of one becomes U+DC80-U+DCFF, a
// lone low surrogate no character can give, which turns back into it.
std::u16string PathToWide(const std::string& path);
std::string PathFromWide(const char16_t* path);
