// The headless platform's input script.
#include <cstdint>
#include <string>

#include "platform/headless/Headless.h"

// The backend is static, so each script loads into the backend earlier inputs left; errors are
// discarded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static plat::HeadlessBackend backend{plat::DeviceProfile{}};
    std::string error;
    backend.LoadScript(std::string(reinterpret_cast<const char*>(data), size), error);
    return 0;
}
