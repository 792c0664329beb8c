/*
 * Copies NUL-terminated text at an address into Qt strings, with null giving an empty one.
 */
#include "engine/time_text.h"

namespace sonelle::engine {

QString TextAt(const char16_t* address)
{
    return address ? QString::fromUtf16(address) : QString();
}

QByteArray TextAt(const char* address)
{
    return address ? QByteArray(address) : QByteArray();
}

}  // namespace sonelle::engine
