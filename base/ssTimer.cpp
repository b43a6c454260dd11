/*
 * Reads ssTimer's clock from the platform's tick count on every call.
 */
#include "base/ssTimer.h"

#include "platform/Platform.h"

uint32_t ssTimer::Now() { return plat::Get().GetTickCount(); }
