// Forwarders for the FFmpeg demuxers and decoders (see lazy_link.h): libavformat and
// libavcodec, with the dozens of codec libraries they pull in, are mapped when the first
// stream is opened rather than at start. libavutil and libswresample are small and
// linked as usual. Also compiled into the FFmpeg plug-in, hidden there.

#include "audio/lazy_link.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
}

#define SONELLE_SONAME(name, major) "lib" name ".so." AV_STRINGIFY(major)

SONELLE_LAZY_LIBRARY(avformatLibrary, SONELLE_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR))
SONELLE_LAZY_LIBRARY(avcodecLibrary, SONELLE_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR))

extern "C" {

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

}  // extern "C"
