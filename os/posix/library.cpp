// Symbols of libraries someone else loaded.
#include <dlfcn.h>

#include "os/os.h"

namespace os {

void* loaded_symbol(const char* library, const char* symbol) {
    void* lib = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return nullptr;
    void* found = ::dlsym(lib, symbol);
    ::dlclose(lib);  // whoever loaded it keeps it loaded
    return found;
}

}  // namespace os
