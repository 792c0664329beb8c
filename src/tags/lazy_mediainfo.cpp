// Forwarders for the tag reader's library (see audio/lazy_link.h): it is mapped when the
// first file's details are read, not at start.

#include "audio/lazy_link.h"

#include <MediaInfoDLL/MediaInfoDLL_Static.h>

// The ".0" belongs to the runtime library's own name, so the unversioned link of a development
// package is not needed.
SONELLE_LAZY_LIBRARY(mediaInfoLibrary, "libmediainfo.so.0")

extern "C" {

// Each entry gives the return type, the name, the parameters and the same parameters again as call
// arguments, so the last two must agree in order. C linkage makes the names match the declarations
// in the library's header, which MediaInfoFile calls. The entries cover what that class uses,
// including the buffer calls it turns to when the plain open fails.
SONELLE_LAZY_FUNCTION(mediaInfoLibrary, void*, MediaInfo_New, (), ())
SONELLE_LAZY_FUNCTION(mediaInfoLibrary, void, MediaInfo_Delete, (void* handle), (handle))
SONELLE_LAZY_FUNCTION(mediaInfoLibrary, size_t, MediaInfo_Open, (void* handle, const wchar_t* file), (handle, file))
SONELLE_LAZY_FUNCTION(mediaInfoLibrary, size_t, MediaInfo_Open_Buffer_Init,
                      (void* handle, MediaInfo_int64u size, MediaInfo_int64u offset), (handle, size, offset))
SONELLE_LAZY_FUNCTION(mediaInfoLibrary, size_t, MediaInfo_Open_Buffer_Continue,
                      (void* handle, MediaInfo_int8u* buffer, size_t size), (handle, buffer, size))
SONELLE_LAZY_FUNCTION(mediaInfoLibrary, MediaInfo_int64u, MediaInfo_Open_Buffer_Continue_GoTo_Get, (void* handle),
                      (handle))
SONELLE_LAZY_FUNCTION(mediaInfoLibrary, size_t, MediaInfo_Open_Buffer_Finalize, (void* handle), (handle))
SONELLE_LAZY_FUNCTION(mediaInfoLibrary, void, MediaInfo_Close, (void* handle), (handle))
SONELLE_LAZY_FUNCTION(mediaInfoLibrary, const wchar_t*, MediaInfo_Get,
                      (void* handle, MediaInfo_stream_C kind, size_t number, const wchar_t* parameter,
                       MediaInfo_info_C info, MediaInfo_info_C search),
                      (handle, kind, number, parameter, info, search))
SONELLE_LAZY_FUNCTION(mediaInfoLibrary, size_t, MediaInfo_Count_Get, (void* handle, MediaInfo_stream_C kind, size_t number),
                      (handle, kind, number))

}  // extern "C"
