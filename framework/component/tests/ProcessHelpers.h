#pragma once

// Loads the two helper libraries that stand in for further simulation libraries in the process.
#include "framework/component/OSServices.h"

#include <dlfcn.h>

#include <string>

struct HelperLibrary {
    explicit HelperLibrary(const char* which) {
        std::string directory;
        getExecutableDirectory(directory);
        handle = dlopen((directory + "libprocess_object_helper_" + which + ".so").c_str(),
                        RTLD_NOW | RTLD_LOCAL);
    }

    template <class Function>
    Function* symbol(const char* name) const {
        return reinterpret_cast<Function*>(dlsym(handle, name));
    }

    // Not unloaded: what a library registered stays in use by the others.
    void* handle;
};
