// Forwarders for FFmpeg (see lazy_link.h): libavformat, libavcodec, libavutil and
// libswresample, with the dozens of codec and hardware libraries they pull in, are mapped
// when the first stream is opened rather than at start. Also compiled into the FFmpeg
// plug-in, hidden there.

#include "audio/lazy_link.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libavutil/tx.h>
#include <libswresample/swresample.h>
}

// Pastes the major version of the headers compiled against into the file name: with a
// LIBAVUTIL_VERSION_MAJOR of 57 the result is "libavutil.so.57". The struct layouts and enum
// values built into the program therefore match the library that gets mapped. AV_STRINGIFY expands
// its argument before quoting it, so the number and not the macro's name ends up in the string,
// and `name` has to be a string literal for the pieces to join.
#define SONELLE_SONAME(name, major) "lib" name ".so." AV_STRINGIFY(major)

namespace {

// libavutil first, whichever library is asked for: it holds the log level, which is set
// before any other FFmpeg code runs (a bad file is skipped, not reported on stderr).
void* avutilLibrary()
{
    // The initializer of a local static runs once, and other threads that arrive meanwhile wait
    // for it. No caller can therefore obtain the handle before the log level has been set.
    static void* const handle = [] {
        void* library = sonelle::lazy::openLibrary(SONELLE_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR));
        // Looks the function up directly instead of calling the av_log_set_level forwarder defined
        // below. That forwarder asks avutilLibrary() for its library, which would enter this
        // static's initializer again while it is still running. The cast has to repeat the real
        // signature, void(int), because dlsym returns an untyped pointer and the compiler cannot
        // check it.
        reinterpret_cast<void (*)(int)>(sonelle::lazy::findFunction(library, "av_log_set_level"))(AV_LOG_QUIET);
        return library;
    }();
    return handle;
}

// Shared opening step of the three other libraries. It does not remember its result, so each
// caller keeps the handle in a static of its own and dlopen runs once per library. The returned
// handle is not null, since openLibrary ends the program when mapping fails.
void* openAfterAvutil(const char* soname)
{
    // Called for its effect only, the handle is not needed here. It must stay ahead of the
    // openLibrary call, because the libraries opened there depend on libavutil and would otherwise
    // be mapped with the default log level in force.
    avutilLibrary();
    return sonelle::lazy::openLibrary(soname);
}

// Mapping libavformat also brings in libavcodec, on which it depends. When avcodecLibrary() later
// asks for the same soname, the loader returns the copy already mapped, so both handles work on
// one set of FFmpeg state.
void* avformatLibrary()
{
    static void* const handle = openAfterAvutil(SONELLE_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR));
    return handle;
}

// Has its own handle although libavformat pulls the library in: the handles are opened with
// RTLD_LOCAL, and the codec forwarders may be the first to be called, before anything from
// libavformat.
void* avcodecLibrary()
{
    static void* const handle = openAfterAvutil(SONELLE_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR));
    return handle;
}

// Opened apart from the demuxer and decoder libraries, so a program run that never calls a swr_
// function does not look for this library through this path.
void* swresampleLibrary()
{
    static void* const handle = openAfterAvutil(SONELLE_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR));
    return handle;
}

}  // namespace

extern "C" {

// Each forwarder holds its looked-up address in a static, so after the first call only an indirect
// call remains. A first avformat_open_input, for example, runs avformatLibrary(), which goes
// through openAfterAvutil() to avutilLibrary(), sets the quiet log level, maps libavformat, finds
// the symbol by its spelled name and then passes the arguments on. The first macro argument must
// name the library that really exports the function, because a failed lookup aborts the program at
// that first call, not at build time. The last list must repeat the parameter names in the same
// order.
SONELLE_LAZY_FUNCTION(avformatLibrary, AVFormatContext*, avformat_alloc_context, (void), ())
SONELLE_LAZY_FUNCTION(avformatLibrary, int, avformat_open_input,
                      (AVFormatContext * *ps, const char* url, const AVInputFormat* fmt, AVDictionary** options),
                      (ps, url, fmt, options))
SONELLE_LAZY_FUNCTION(avformatLibrary, int, avformat_find_stream_info, (AVFormatContext * ic, AVDictionary** options),
                      (ic, options))
SONELLE_LAZY_FUNCTION(avformatLibrary, int, av_find_best_stream,
                      (AVFormatContext * ic, enum AVMediaType type, int wanted, int related, const AVCodec** decoder,
                       int flags),
                      (ic, type, wanted, related, decoder, flags))
SONELLE_LAZY_FUNCTION(avformatLibrary, int, av_read_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt))
SONELLE_LAZY_FUNCTION(avformatLibrary, int, av_seek_frame,
                      (AVFormatContext * s, int stream, int64_t timestamp, int flags), (s, stream, timestamp, flags))
SONELLE_LAZY_FUNCTION(avformatLibrary, int, avformat_seek_file,
                      (AVFormatContext * s, int stream, int64_t minTs, int64_t ts, int64_t maxTs, int flags),
                      (s, stream, minTs, ts, maxTs, flags))
SONELLE_LAZY_FUNCTION(avformatLibrary, void, avformat_close_input, (AVFormatContext * *s), (s))
SONELLE_LAZY_FUNCTION(avformatLibrary, int, avio_open2,
                      (AVIOContext * *s, const char* url, int flags, const AVIOInterruptCB* interrupt,
                       AVDictionary** options),
                      (s, url, flags, interrupt, options))
SONELLE_LAZY_FUNCTION(avformatLibrary, int, avio_read, (AVIOContext * s, unsigned char* buf, int size), (s, buf, size))
SONELLE_LAZY_FUNCTION(avformatLibrary, int64_t, avio_size, (AVIOContext * s), (s))
SONELLE_LAZY_FUNCTION(avformatLibrary, int, avio_closep, (AVIOContext * *s), (s))

SONELLE_LAZY_FUNCTION(avcodecLibrary, AVPacket*, av_packet_alloc, (void), ())
SONELLE_LAZY_FUNCTION(avcodecLibrary, void, av_packet_free, (AVPacket * *pkt), (pkt))
SONELLE_LAZY_FUNCTION(avcodecLibrary, void, av_packet_unref, (AVPacket * pkt), (pkt))
SONELLE_LAZY_FUNCTION(avcodecLibrary, const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id))
SONELLE_LAZY_FUNCTION(avcodecLibrary, const AVCodecDescriptor*, avcodec_descriptor_get, (enum AVCodecID id), (id))
SONELLE_LAZY_FUNCTION(avcodecLibrary, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
SONELLE_LAZY_FUNCTION(avcodecLibrary, int, avcodec_parameters_to_context,
                      (AVCodecContext * codec, const AVCodecParameters* par), (codec, par))
SONELLE_LAZY_FUNCTION(avcodecLibrary, int, avcodec_open2,
                      (AVCodecContext * context, const AVCodec* codec, AVDictionary** options),
                      (context, codec, options))
SONELLE_LAZY_FUNCTION(avcodecLibrary, int, avcodec_send_packet, (AVCodecContext * context, const AVPacket* pkt),
                      (context, pkt))
SONELLE_LAZY_FUNCTION(avcodecLibrary, int, avcodec_receive_frame, (AVCodecContext * context, AVFrame* frame),
                      (context, frame))
SONELLE_LAZY_FUNCTION(avcodecLibrary, void, avcodec_flush_buffers, (AVCodecContext * context), (context))
SONELLE_LAZY_FUNCTION(avcodecLibrary, void, avcodec_free_context, (AVCodecContext * *context), (context))

SONELLE_LAZY_FUNCTION(avutilLibrary, void, av_log_set_level, (int level), (level))
SONELLE_LAZY_FUNCTION(avutilLibrary, void, av_free, (void* pointer), (pointer))
SONELLE_LAZY_FUNCTION(avutilLibrary, int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
SONELLE_LAZY_FUNCTION(avutilLibrary, void, av_channel_layout_default, (AVChannelLayout * layout, int channels),
                      (layout, channels))
SONELLE_LAZY_FUNCTION(avutilLibrary, int, av_channel_layout_copy, (AVChannelLayout * to, const AVChannelLayout* from),
                      (to, from))
SONELLE_LAZY_FUNCTION(avutilLibrary, void, av_channel_layout_uninit, (AVChannelLayout * layout), (layout))
SONELLE_LAZY_FUNCTION(avutilLibrary, AVDictionaryEntry*, av_dict_get,
                      (const AVDictionary* m, const char* key, const AVDictionaryEntry* prev, int flags),
                      (m, key, prev, flags))
SONELLE_LAZY_FUNCTION(avutilLibrary, int, av_dict_set, (AVDictionary * *m, const char* key, const char* value, int flags),
                      (m, key, value, flags))
SONELLE_LAZY_FUNCTION(avutilLibrary, int, av_dict_set_int, (AVDictionary * *m, const char* key, int64_t value, int flags),
                      (m, key, value, flags))
SONELLE_LAZY_FUNCTION(avutilLibrary, void, av_dict_free, (AVDictionary * *m), (m))
SONELLE_LAZY_FUNCTION(avutilLibrary, AVFrame*, av_frame_alloc, (void), ())
SONELLE_LAZY_FUNCTION(avutilLibrary, void, av_frame_unref, (AVFrame * frame), (frame))
SONELLE_LAZY_FUNCTION(avutilLibrary, void, av_frame_free, (AVFrame * *frame), (frame))
SONELLE_LAZY_FUNCTION(avutilLibrary, enum AVSampleFormat, av_get_packed_sample_fmt, (enum AVSampleFormat format),
                      (format))
SONELLE_LAZY_FUNCTION(avutilLibrary, int, av_sample_fmt_is_planar, (enum AVSampleFormat format), (format))
SONELLE_LAZY_FUNCTION(avutilLibrary, int, av_opt_get, (void* object, const char* name, int flags, uint8_t** value),
                      (object, name, flags, value))
SONELLE_LAZY_FUNCTION(avutilLibrary, int, av_tx_init,
                      (AVTXContext * *context, av_tx_fn* function, enum AVTXType type, int inverse, int length,
                       const void* scale, uint64_t flags),
                      (context, function, type, inverse, length, scale, flags))
SONELLE_LAZY_FUNCTION(avutilLibrary, void, av_tx_uninit, (AVTXContext * *context), (context))

SONELLE_LAZY_FUNCTION(swresampleLibrary, int, swr_alloc_set_opts2,
                      (struct SwrContext * *context, AVChannelLayout* outLayout, enum AVSampleFormat outFormat,
                       int outRate, AVChannelLayout* inLayout, enum AVSampleFormat inFormat, int inRate, int logOffset,
                       void* logContext),
                      (context, outLayout, outFormat, outRate, inLayout, inFormat, inRate, logOffset, logContext))
SONELLE_LAZY_FUNCTION(swresampleLibrary, int, swr_init, (struct SwrContext * context), (context))
SONELLE_LAZY_FUNCTION(swresampleLibrary, int, swr_convert,
                      (struct SwrContext * context, uint8_t** out, int outCount, const uint8_t** in, int inCount),
                      (context, out, outCount, in, inCount))
SONELLE_LAZY_FUNCTION(swresampleLibrary, int, swr_get_out_samples, (struct SwrContext * context, int inSamples),
                      (context, inSamples))
SONELLE_LAZY_FUNCTION(swresampleLibrary, void, swr_close, (struct SwrContext * context), (context))
SONELLE_LAZY_FUNCTION(swresampleLibrary, void, swr_free, (struct SwrContext * *context), (context))

}  // extern "C"
