/* Sonelle decoder plug-in interface (C ABI).
 *
 * A plug-in is a shared object in the player's Plugin/ folder that exports one function,
 * `sonelle_plugin_entry`, returning a description of itself: the formats it decodes and
 * the calls that open, read, seek and close a stream of one of them. The player loads
 * every *.so it finds there, keeps those whose description carries the magic number and
 * an ABI version it speaks, and skips every other file without a word.
 *
 * Texts crossing the interface are NUL-terminated UTF-8. Audio leaves a plug-in as
 * interleaved 32-bit float samples (nominally -1..1) at the source's own sample rate and
 * channel count; positions and lengths count frames (one sample of every channel).
 *
 * Threads: the host makes the calls on one stream context one at a time and never
 * concurrently (open on the thread that creates the stream, read and seek on that
 * stream's decode thread afterwards, close on whichever thread frees it), with one
 * exception: `interrupt` (ABI 2) may come from any thread while `read` or `seek` runs.
 * Different contexts may be used on different threads at the same time, so a plug-in
 * keeps no mutable state outside its contexts. No call may wait on anything but the file
 * it reads.
 */
#ifndef SONELLE_PLUGIN_H
#define SONELLE_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* "SNLP" as a little-endian 32-bit number: the first field of every description. */
#define SONELLE_PLUGIN_MAGIC 0x504C4E53u

/* The ABI version this header describes. A host accepts descriptions whose `abi_version`
 * lies between its oldest supported version and this one; a change that breaks older
 * plug-ins raises both. Version 2 appends `interrupt` to the description; a host reads
 * it only from descriptions of version 2 or later, so version 1 plug-ins keep working. */
#define SONELLE_PLUGIN_ABI_VERSION 2u

/* The name of the one exported function. */
#define SONELLE_PLUGIN_ENTRY "sonelle_plugin_entry"

/* Tag kinds a stream may answer (the same numbers as the player's tag kinds). */
#define SONELLE_TAG_ID3V2 1        /* the raw ID3v2 block at the start of the file */
#define SONELLE_TAG_OGG_COMMENTS 2 /* "KEY=value" entries each ended by NUL, then a NUL */
#define SONELLE_TAG_WMA 8          /* "KEY=value" entries each ended by NUL, then a NUL */

/* One format the plug-in decodes, as the player's open-file dialog lists it. */
typedef struct SonellePluginFormat {
    uint32_t channel_type; /* the channel type its streams report */
    const char* name;      /* display name, e.g. "Monkey's Audio" */
    const char* patterns;  /* one pattern or several joined by ';', e.g. "*.ape;*.mac" */
} SonellePluginFormat;

/* What an open stream is; filled by `open` and fixed from then on. */
typedef struct SonelleStreamInfo {
    int32_t sample_rate;   /* Hz, > 0 */
    int32_t channels;      /* 1..64 */
    uint32_t channel_type; /* one of the plug-in's format types, or a finer one */
    int64_t length_frames; /* total frames; -1 when unknown */
} SonelleStreamInfo;

/* A stream context, owned by the plug-in between `open` and `close`. */
typedef struct SonelleStream SonelleStream;

typedef struct SonellePlugin {
    uint32_t magic;       /* SONELLE_PLUGIN_MAGIC */
    uint32_t abi_version; /* SONELLE_PLUGIN_ABI_VERSION of the header it was built with */
    const char* name;     /* short name for messages, e.g. "ffmpeg" */

    uint32_t format_count;              /* entries in `formats` */
    const SonellePluginFormat* formats; /* static: valid while the plug-in is loaded */

    /* Opens the file at `path` (UTF-8) when it is one of the plug-in's formats and fills
     * `info`. Returns the new context, or NULL for a file that is not one of its formats
     * or cannot be decoded (the host then tries the next plug-in). Reads the file only as
     * far as it needs to decide and to learn the length; never shows anything. */
    SonelleStream* (*open)(const char* path, SonelleStreamInfo* info);

    /* Decodes up to `frames` frames into `out` (room for frames * channels floats).
     * Returns the frames written (fewer only at the end of the audio), 0 at the end, or
     * -1 on an error after which the stream gives nothing more. */
    int64_t (*read)(SonelleStream* stream, float* out, int64_t frames);

    /* Moves so that the next `read` starts exactly at `frame` (0 = the first frame of
     * the audio). Returns 1 on success; 0 when the position cannot be reached, leaving
     * the stream where it was or at its end. A frame past the end may succeed: the next
     * `read` then returns 0. May take as long as decoding up to the frame takes. */
    int (*seek)(SonelleStream* stream, int64_t frame);

    /* Total frames of the audio, as `info.length_frames`; -1 when unknown. */
    int64_t (*length)(SonelleStream* stream);

    /* Copies the tag block of `kind` (SONELLE_TAG_*) into `buffer` up to `size` bytes and
     * returns the block's full size in bytes, or -1 when the stream has no block of that
     * kind. A host asks with size 0 first to learn how much room to give. */
    int64_t (*tags)(SonelleStream* stream, int kind, char* buffer, int64_t size);

    /* Frees the context and everything it holds. `stream` may be NULL. */
    void (*close)(SonelleStream* stream);

    /* ABI 2; may be NULL. Asks a long `read` or `seek` to give up: the host calls it with
     * on = 1 from any thread (the player's thread when the stream is freed or sought
     * anew) while that call may be running on the decode thread, and with on = 0 from the
     * decode thread before the next `seek`. While it is on, the call in progress and every
     * later `read` or `seek` return soon: `read` the frames written so far (or -1 when
     * none), `seek` 0; the position is then undefined until a `seek` succeeds after on = 0.
     * It must return at once and touch nothing a running call uses but an atomic flag. A
     * plug-in without it has each call run to its end (the host stops calling it). */
    void (*interrupt)(SonelleStream* stream, int on);
} SonellePlugin;

/* The exported entry point: returns the plug-in's static description, valid while the
 * plug-in is loaded. Called once by the host right after loading; must not fail. */
typedef const SonellePlugin* (*SonellePluginEntry)(void);

#ifdef __cplusplus
}
#endif

#endif /* SONELLE_PLUGIN_H */
