/*
 * Loads the SDL2 library at run time, at most once, and fills a table with each function the list
 * names. Load runs the loading under call_once, so repeated calls get the same outcome. Loaded
 * reports that outcome, and Api hands out the table.
 */
#define CQX_SDL_API_IMPL
#include "platform/sdl/SdlApi.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace plat::sdlapi {

namespace {
Table g_Table;
bool g_Loaded = false;
std::string g_Error;
std::once_flag g_Once;

void LoadOnce() {
    // Local binding: the library's own dependencies stay out of the
    // program's symbol search.
    void* lib = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        const char* e = ::dlerror();
        g_Error = std::string(kLibrary) + " cannot be loaded (" + (e != nullptr ? e : "unknown") + ")";
        return;
    }
    // Symbols go into a local table first and are copied to g_Table only once every name resolves,
    // so a failure part way leaves g_Table all null.
    Table t;
#define CQX_SDL_RESOLVE(name)                                                    \
    t.name = reinterpret_cast<decltype(t.name)>(::dlsym(lib, #name));            \
    if (t.name == nullptr) {                                                     \
        g_Error = std::string(kLibrary) + " has no " #name;                      \
        ::dlclose(lib);                                                          \
        return;                                                                  \
    }
    CQX_SDL_FUNCTIONS(CQX_SDL_RESOLVE)
#undef CQX_SDL_RESOLVE
    g_Table = t;
    g_Loaded = true;
}
}  // namespace

bool Load(const char** error) {
    std::call_once(g_Once, LoadOnce);
    // The error text lives in g_Error, which is written only during the single load, so the
    // pointer stays valid afterwards.
    if (!g_Loaded && error != nullptr)
        *error = g_Error.c_str();
    return g_Loaded;
}

bool Loaded() { return g_Loaded; }

const Table& Api() { return g_Table; }

}  // namespace plat::sdlapi
