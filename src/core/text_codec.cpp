/*
 * Turns bytes whose encoding is not declared into text. fromAnsiText first applies the strict
 * isValidUtf8 check, and bytes that fail it go to fromCodePage, which converts them through iconv
 * and falls back to kDefaultCodePage for an unknown name. FromUtf8 stands apart: it runs no such
 * check and decodes leniently by lead byte. No function keeps state between calls; the iconv
 * descriptor lives for one conversion.
 */
#include "core/text_codec.h"

#include "core/settings_store.h"

#include <cerrno>
#include <iconv.h>

namespace sonelle {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Owns one iconv conversion descriptor.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~IconvHandle()
    {
        // iconv_open reports failure with the value -1, which is no descriptor and must not reach
        // iconv_close.
        if (valid())
            iconv_close(m_cd);
    }
    // A copy would hold the same descriptor and close it a second time.
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Appends UTF-16LE output bytes to the text.
void appendUtf16Le(QString& text, const char* bytes, size_t count)
{
    // Unsigned bytes keep values from 0x80 up from being sign-extended when the two halves are
    // joined: 2D 4E gives 0x4E2D.
    const auto* p = reinterpret_cast<const uchar*>(bytes);
    for (size_t i = 0; i + 1 < count; i += 2)
        text.append(QChar(char16_t(p[i] | (p[i + 1] << 8))));
}

}  // namespace

QString codePageSetting(const SettingsStore& settings)
{
    const QString name = settings.value(QStringLiteral("Setting"), QStringLiteral("CodePage"));
    return name.isEmpty() ? QString::fromLatin1(kDefaultCodePage) : name;
}

QString FromUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();
    QString text;
    // Enough for any input, as no sequence gives more UTF-16 units than it has bytes.
    text.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const uchar lead = p[i];
        int length;
        uint32_t value;
        // The tests run from the highest lead downwards, so each needs only a lower bound. For E4
        // B8 AD the lead leaves 4, the next byte makes it 0x138 and the last 0x4E2D.
        if (lead >= 0xFC) {
            length = 6;
            value = lead & 0x01;
        } else if (lead >= 0xF8) {
            length = 5;
            value = lead & 0x03;
        } else if (lead >= 0xF0) {
            length = 4;
            value = lead & 0x07;
        } else if (lead >= 0xE0) {
            length = 3;
            value = lead & 0x0F;
        } else if (lead >= 0xC0) {
            length = 2;
            value = lead & 0x1F;
        } else {
            text.append(QChar(char16_t(lead)));
            ++i;
            continue;
        }
        // Tested before the following bytes are read, so p[i + k] stays inside the input.
        if (i + length > size)
            break;
        // The longest form carries 1 + 5 * 6 = 31 bits, which fits the 32-bit value.
        for (int k = 1; k < length; ++k)
            value = (value << 6) | (p[i + k] & 0x3F);
        if (value < 0x10000) {
            text.append(QChar(char16_t(value)));
        } else if (value <= 0x10FFFF) {
            // A character above U+FFFF (emoji, rare CJK) as its surrogate pair: dropping
            // it would leave a path that names no file.
            const char32_t character = value;
            text.append(QString::fromUcs4(&character, 1));
        }  // a larger value (5- and 6-byte forms) names no character and is dropped
        // The whole length is skipped whatever the following bytes were: C3 41 becomes the single
        // character U+00C1, and the 41 is not read again as a letter.
        i += length;
    }
    return text;
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const uchar b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length;
        uint32_t value;
        // The smallest value that needs this length. C0 AF decodes to 0x2F, below 0x80, so it is
        // refused as an overlong form.
        uint32_t minimum;
        if ((b & 0xE0) == 0xC0) {
            length = 2;
            value = b & 0x1F;
            minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            value = b & 0x0F;
            minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4;
            value = b & 0x07;
            minimum = 0x10000;
        } else {
            // Either a continuation byte (80..BF) where a lead is due, or F8 and above, which open
            // no well-formed sequence.
            return false;
        }
        if (i + length > size)
            return false;
        for (int k = 1; k < length; ++k) {
            const uchar c = p[i + k];
            if ((c & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (c & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

QString fromCodePage(QByteArrayView bytes, const QString& codePage)
{
    QString text;
    if (bytes.isEmpty())
        return text;
    // Naming the byte order keeps iconv from writing a mark and matches what appendUtf16Le expects
    // on any host.
    IconvHandle handle("UTF-16LE", codePage.toLatin1().constData());
    if (!handle.valid()) {
        // Ends the recursion: when even the default is unknown there is nothing left to try, and
        // each byte becomes one U+FFFD. Otherwise the call below goes one level deep at most.
        if (codePage.compare(QLatin1String(kDefaultCodePage), Qt::CaseInsensitive) == 0)
            return QString(bytes.size(), QChar(kReplacement));
        return fromCodePage(bytes, QString::fromLatin1(kDefaultCodePage));
    }
    text.reserve(bytes.size());
    // iconv takes a non-const input pointer on glibc but never writes through it.
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char buffer[8192];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        // iconv moves in, inLeft, out and outLeft itself, also when it stops early, so what it
        // converted before an error is appended before the error is looked at.
        const size_t result = iconv(handle.get(), &in, &inLeft, &out, &outLeft);
        appendUtf16Le(text, buffer, size_t(out - buffer));
        if (result != size_t(-1))
            continue;
        // The buffer is full. The input position is kept, and the next pass goes on with an empty
        // buffer.
        if (errno == E2BIG)
            continue;
        text.append(QChar(kReplacement));
        if (errno == EINVAL)  // a sequence cut by the end of the bytes
            break;
        // EILSEQ: skip the offending byte and start afresh after it.
        ++in;
        --inLeft;
        // The null arguments return the descriptor to its initial state, so nothing from before
        // the bad byte affects the bytes after it.
        iconv(handle.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return text;
}

QString fromAnsiText(QByteArrayView bytes, const QString& codePage)
{
    // Plain ASCII passes this check too, so codePage matters only for bytes that are not
    // well-formed UTF-8.
    if (isValidUtf8(bytes)) {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        return QString::fromUtf8(bytes);
    }
    return fromCodePage(bytes, codePage);
}

}  // namespace sonelle
