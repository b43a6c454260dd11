// The trace log: UTF-16 lines appended to "message.log", written only while
// tracing is on. Tracing is off unless a tool or a development build turns
// it on; start-up and shut-down announce every step through it.
#pragma once

#include <cstdint>

void TracePrintf(int level, const char16_t* format, ...);
void WriteTraceLine(const char16_t* text);
// Creates "message.log" in `folder` with the title; disables the log when
// the file cannot be created. The log is written only as a regular file of
// that name: a symbolic link there is never followed, nor a pipe or a
// device written to; the log is then disabled, as when it cannot be made.
void OpenTraceLog(const char16_t* folder, const char16_t* title, uint32_t flags);
// Why the last OpenTraceLog disabled the log (an errno value: ELOOP for a
// symbolic link, EINVAL for another kind of file than a regular one); 0
// when it did not.
int TraceLogError();
void TraceOn();
void TraceAbort(const char16_t* format, ...);
bool TraceEnabled();
// Returns the trace state to its start (off, log enabled, no path).
void TraceReset();

// The optional feedback hook of list and selector navigation.
using UiFeedbackFn = uint32_t (*)(uint32_t code, uint32_t* context, void* hook);
void SetUiFeedbackHook(UiFeedbackFn hook);
uint32_t UiFeedback(uint32_t code);
