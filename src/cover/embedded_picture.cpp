#include "cover/embedded_picture.h"

#include <cstdint>

namespace sonelle {

namespace {

constexpr qsizetype kHeaderBytes = 10;

std::uint8_t byteAt(QByteArrayView bytes, qsizetype at)
{
    return std::uint8_t(bytes[at]);
}

// The index just past the first NUL at or after `from`, or -1 when there is none.
qsizetype pastNul(QByteArrayView bytes, qsizetype from)
{
    const qsizetype nul = from < bytes.size() ? bytes.indexOf('\0', from) : -1;
    return nul < 0 ? -1 : nul + 1;
}

}  // namespace

EmbeddedPicture FindEmbeddedPicture(QByteArrayView block)
{
    EmbeddedPicture none;
    if (block.size() < kHeaderBytes || !block.startsWith("ID3") || byteAt(block, 3) > 4)
        return none;
    qint64 tagSize = 0;
    for (int i = 6; i < 10; ++i)
        tagSize = (tagSize << 7) | (byteAt(block, i) & 0x7F);
    if (tagSize == 0)
        return none;
    const QByteArrayView body = block.sliced(kHeaderBytes, qMin<qint64>(tagSize, block.size() - kHeaderBytes));

    const qsizetype frame = body.indexOf("APIC");
    if (frame < 0)
        return none;
    EmbeddedPicture damaged;
    damaged.found = true;
    const qsizetype sizeAt = frame + 4;
    if (sizeAt + 4 > body.size())
        return damaged;  // the size field itself is cut off
    const std::uint32_t frameSize = (std::uint32_t(byteAt(body, sizeAt) & 0x7F) << 24)
                                    | (std::uint32_t(byteAt(body, sizeAt + 1)) << 16)
                                    | (std::uint32_t(byteAt(body, sizeAt + 2)) << 8) | byteAt(body, sizeAt + 3);
    if (frameSize == 0)
        return none;

    const qsizetype payload = sizeAt + 4 + 2;  // after the size and the 2 flag bytes
    const qsizetype mimeEnd = pastNul(body, payload + 1);  // after the encoding byte
    if (mimeEnd < 0)
        return damaged;
    const qsizetype descriptionEnd = pastNul(body, mimeEnd + 1);  // after the picture type
    if (descriptionEnd < 0)
        return damaged;
    const qint64 pictureBytes = qint64(frameSize) - (descriptionEnd - payload);
    if (pictureBytes <= 0 || descriptionEnd >= body.size())
        return damaged;
    damaged.data = body.sliced(descriptionEnd, qMin<qint64>(pictureBytes, body.size() - descriptionEnd));
    return damaged;
}

}  // namespace sonelle
