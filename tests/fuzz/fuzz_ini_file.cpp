// Profile (INI) files: reading, looking up, editing and writing them back.

#include "fuzz_input.h"

#include "core/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sonelle::IniFile ini = sonelle::IniFile::fromBytes(sonelle::fuzz::bytesOf(data, size));
    for (const QString& section : ini.sectionNames()) {
        sonelle::IniNumber(ini.value(section, QStringLiteral("SavedVolume")));
        // The value contains a line break, which an INI line can't hold as it is, so writing the
        // profile back has to cope with it.
        ini.setValue(section, QStringLiteral("Key"), QStringLiteral("a\r\nb"));
    }
    ini.setValue(QStringLiteral("Setting"), QStringLiteral("CodePage"), QStringLiteral("CP950"));
    ini.removeSection(QStringLiteral("Windows"));
    // The result is dropped: this run looks for crashes when reading back written bytes, not for
    // equal values.
    sonelle::IniFile::fromBytes(ini.toBytes());
    return 0;
}
