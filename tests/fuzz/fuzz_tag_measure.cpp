// Measuring the ID3v2, ID3v1 and APEv2 tags of a file, as the tag writer does, and reading
// the leading ID3v2 block, as the plug-ins do.

#include "fuzz_input.h"

#include "plugins/plugin_support.h"
#include "tags/tag_measure.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes = sonelle::fuzz::bytesOf(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const sonelle::TagSpans spans = sonelle::MeasureTags(buffer);
    if (spans.audioStart() > spans.audioEnd() || spans.audioEnd() > qint64(size))
        __builtin_trap();  // a measure that would cut audio or reach past the file
    const sonelle::fuzz::MemoryFile file(data, size);
    if (file.ok())
        sonelle::plugin::readId3v2Block(file.path().toLocal8Bit().constData());
    return 0;
}
