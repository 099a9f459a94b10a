/*
 * Opens a library and looks up its functions, writing a reason into the caller's error text only
 * while it is still empty, so the first failure is the one kept.
 */
#include "platform/sys/lazy_library.h"

#include <dlfcn.h>

namespace plat {

void* OpenLazyLibrary(const char* file, std::string* error) {
    void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!lib && error->empty()) *error = std::string(file) + " cannot be loaded";
    return lib;
}

void* LazySymbol(void* lib, const char* file, const char* name, std::string* error) {
    if (!lib) return nullptr;
    void* f = dlsym(lib, name);
    if (!f && error->empty()) *error = std::string(file) + " lacks " + name;
    return f;
}

}  // namespace plat
