// The titles of a playing stream: its Ogg comment block and its metadata text
// ("StreamTitle='…';"), as the display titles take them every second. The first byte
// splits the input into the two.

#include "fuzz_input.h"

#include "tags/display_titles.h"
#include "tags/title_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest = sonelle::fuzz::bytesOf(data + 1, size - 1);
    const qsizetype split = std::min<qsizetype>(data[0] * 4, rest.size());
    const QByteArray ogg = rest.left(split);
    const QByteArray meta = rest.mid(split);

    if (const auto comments = sonelle::ParseOggComments(ogg))
        sonelle::StreamDisplayTitle(*comments);
    sonelle::ParseStreamTitle(QString::fromUtf8(meta));

    sonelle::DisplayTitles titles;
    titles.setCodePage(QStringLiteral("CP950"));
    titles.UpdateStreamTitle(std::nullopt, meta);
    titles.UpdateStreamTitle(ogg, std::nullopt);
    titles.UpdateStreamTitle(ogg, meta);
    sonelle::TrayTip(titles.CurrentTitle());
    return 0;
}
