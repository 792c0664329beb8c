// Forwarders for libopenmpt (see src/audio/lazy_link.h): the library is mapped when the
// first module file is probed, not when the plug-in is loaded for its format list.

#include "audio/lazy_link.h"

#include <libopenmpt/libopenmpt.h>

// Gives the decoder plug-in local definitions of the libopenmpt functions it calls, under their C
// names, so its code is written as if the library were linked directly. Every entry goes through
// the one library object declared here. Control arrives from openStream, which probes, creates the
// module and queries it, and later from the read, seek and destroy paths. A further libopenmpt
// call in the plug-in needs its own entry here to be forwarded too.
SONELLE_LAZY_LIBRARY(openmptLibrary, "libopenmpt.so.0")

extern "C" {

// The second parenthesised list passes on the parameters of the first, so names and order must
// agree; with no parameters it is empty. Signatures must match libopenmpt.h, included above, which
// declares the same functions. This is the first entry openStream reaches, after its file checks:
// a missing, empty or oversized file is refused before any call arrives here.
SONELLE_LAZY_FUNCTION(openmptLibrary, size_t, openmpt_probe_file_header_get_recommended_size, (void), ())
SONELLE_LAZY_FUNCTION(openmptLibrary, int, openmpt_probe_file_header,
                      (uint64_t flags, const void* data, size_t size, uint64_t fileSize, openmpt_log_func log,
                       void* logUser, openmpt_error_func onError, void* errorUser, int* error, const char** message),
                      (flags, data, size, fileSize, log, logUser, onError, errorUser, error, message))
SONELLE_LAZY_FUNCTION(openmptLibrary, openmpt_module*, openmpt_module_create_from_memory2,
                      (const void* data, size_t size, openmpt_log_func log, void* logUser, openmpt_error_func onError,
                       void* errorUser, int* error, const char** message, const openmpt_module_initial_ctl* ctls),
                      (data, size, log, logUser, onError, errorUser, error, message, ctls))
SONELLE_LAZY_FUNCTION(openmptLibrary, void, openmpt_module_destroy, (openmpt_module * module), (module))
SONELLE_LAZY_FUNCTION(openmptLibrary, double, openmpt_module_get_duration_seconds, (openmpt_module * module), (module))
SONELLE_LAZY_FUNCTION(openmptLibrary, const char*, openmpt_module_get_metadata, (openmpt_module * module, const char* key),
                      (module, key))
SONELLE_LAZY_FUNCTION(openmptLibrary, size_t, openmpt_module_read_interleaved_float_stereo,
                      (openmpt_module * module, int32_t rate, size_t count, float* out), (module, rate, count, out))
SONELLE_LAZY_FUNCTION(openmptLibrary, double, openmpt_module_set_position_seconds,
                      (openmpt_module * module, double seconds), (module, seconds))
SONELLE_LAZY_FUNCTION(openmptLibrary, int, openmpt_module_set_repeat_count, (openmpt_module * module, int32_t count),
                      (module, count))
// Handed to the library as callbacks; forwarded like the rest.
SONELLE_LAZY_FUNCTION(openmptLibrary, void, openmpt_log_func_silent, (const char* message, void* user), (message, user))
SONELLE_LAZY_FUNCTION(openmptLibrary, int, openmpt_error_func_ignore, (int error, void* user), (error, user))
SONELLE_LAZY_FUNCTION(openmptLibrary, void, openmpt_free_string, (const char* text), (text))

}  // extern "C"
