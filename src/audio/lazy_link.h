#pragma once

// Libraries the program needs only once a song plays (FFmpeg's demuxers and decoders,
// the SDL output, the tag reader) cost about 100 ms and 20 MB when the loader maps them
// before main(). Instead of linking them, a forwarder of the same name and signature is
// compiled in for each function used; its first call maps the library and looks the
// function up, later calls go straight through. Header-only, so that plug-ins can carry
// their own forwarders without linking the program's libraries.
//
//   SONELLE_LAZY_LIBRARY(avformat, "libavformat.so.59")
//   extern "C" {
//   SONELLE_LAZY_FUNCTION(avformat, int, avformat_open_input, (AVFormatContext** s, ...), (s, ...))
//   }
//
// Write the forwarders inside extern "C" after including the library's own header: a
// parameter list that differs from the header's is then a compile error, not a silent
// overload.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace sonelle::lazy {

// A library that cannot be mapped or lacks a function is an installation fault that the
// dynamic loader would have reported at start; it ends the program the same way.
[[noreturn]] inline void loadFailed(const char* what)
{
    std::fprintf(stderr, "sonelle: %s\n", what ? what : "a library could not be loaded");
    std::abort();
}

inline void* openLibrary(const char* soname)
{
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        loadFailed(dlerror());
    return handle;
}

inline void* findFunction(void* library, const char* name)
{
    dlerror();
    void* function = dlsym(library, name);
    if (!function)
        loadFailed(dlerror());
    return function;
}

}  // namespace sonelle::lazy

// `id`() maps the library on its first call (any thread) and keeps it mapped.
#define SONELLE_LAZY_LIBRARY(id, soname)                                          \
    namespace {                                                                   \
    void* id()                                                                    \
    {                                                                             \
        static void* const handle = ::sonelle::lazy::openLibrary(soname);         \
        return handle;                                                            \
    }                                                                             \
    }

#define SONELLE_LAZY_FUNCTION(library, result, name, params, args)                                  \
    result name params                                                                              \
    {                                                                                               \
        static const auto real = reinterpret_cast<result(*) params>(                                \
            ::sonelle::lazy::findFunction(library(), #name));                                        \
        return real args;                                                                           \
    }
