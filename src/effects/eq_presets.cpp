/*
 * Keeps the equalizer's preset list in step with an INI file. LoadEQ fills the names and picks the
 * first; applySelected reads the chosen section afresh from disk and hands its positions to the
 * engine. Saving, removing and restoring ask first, change the file and end in LoadEQ, so the
 * selection and the name box go back to the first entry when there is one.
 */
#include "effects/eq_presets.h"

#include "core/embedded_defaults.h"
#include "core/ini_file.h"
#include "core/text_codec.h"

#include <QFile>

#include <utility>

namespace sonelle {
namespace {

constexpr qint64 kLargestPresetsFile = 64 * 1024 * 1024;  // this size and more: no presets

QString presetKey(int band)
{
    return QStringLiteral("EQPresets%1").arg(band);
}

// The list, the bands, saves and deletes all read the file through IniFile::decodeText
// with this code page, so a file without a mark gives the same names everywhere.
QString legacyCodePage(const QString& codePage)
{
    return codePage.isEmpty() ? QString::fromLatin1(kDefaultCodePage) : codePage;
}

}  // namespace

QStringList presetNames(const QByteArray& fileBytes, const QString& codePage)
{
    const QString text = IniFile::decodeText(fileBytes, legacyCodePage(codePage));
    QStringList names;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        // More than two characters rules out "[]", which would give an empty name; "[Rock]" gives
        // "Rock".
        if (line.size() > 2 && line.startsWith(u'[') && line.endsWith(u']'))
            names.append(line.mid(1, line.size() - 2));
    }
    return names;
}

EqPresets::EqPresets(QString presetsFile, QString codePage, Ask ask)
    : m_presetsFile(std::move(presetsFile)), m_codePage(std::move(codePage)), m_ask(std::move(ask))
{
}

void EqPresets::LoadEQ()
{
    // The old list and selection go before the file is opened, so a failed read leaves no selected
    // row pointing at names that are gone.
    m_names.clear();
    m_selected = -1;
    QFile file(m_presetsFile);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0 || file.size() >= kLargestPresetsFile)
        return;
    m_names = presetNames(file.readAll(), m_codePage);
    if (!m_names.isEmpty())
        select(0);
}

void EqPresets::select(int index)
{
    if (index < 0 || index >= m_names.size())
        return;
    m_selected = index;
    m_nameBox = m_names[index];
}

std::array<int, kBandCount> EqPresets::presetBands(const QString& name) const
{
    const IniFile ini = IniFile::load(m_presetsFile, legacyCodePage(m_codePage));
    std::array<int, kBandCount> bands{};
    // Each value is cut to kIniValueLimit characters before it is read as a number.
    for (int band = 0; band < kBandCount; ++band)
        bands[std::size_t(band)] = IniNumber(ini.value(name, presetKey(band)).left(kIniValueLimit));
    return bands;
}

void EqPresets::applySelected(EffectsEngine& effects)
{
    if (m_names.isEmpty() || m_selected < 0)
        return;
    const std::array<int, kBandCount> bands = presetBands(m_names[m_selected]);
    // The loop only stores positions, so all bands are in place before the single Gain handler
    // call applies them.
    for (int band = 0; band < kBandCount; ++band)
        effects.values().setPosition(bandSlider(band), bands[std::size_t(band)]);
    effects.scrolled(EffectSlider::Gain);
}

void EqPresets::save(const EffectValues& values)
{
    if (m_nameBox.isEmpty())
        return;
    if (!m_ask(QStringLiteral("您確定要儲存「%1」音場設定嗎？").arg(m_nameBox)))
        return;
    // Written back whole as UTF-16LE: every name read from a legacy file keeps its text.
    IniFile ini = IniFile::load(m_presetsFile, legacyCodePage(m_codePage));
    // The name box, not the selected row, picks the section, so an edited name is stored as a
    // separate preset.
    for (int band = 0; band < kBandCount; ++band)
        ini.setValue(m_nameBox, presetKey(band), QString::number(values.position(bandSlider(band))));
    ini.save(m_presetsFile);
    LoadEQ();
}

void EqPresets::remove()
{
    // With no selection the name is empty: the question is still asked, but a Yes only reloads the
    // list.
    const QString name = m_selected >= 0 ? m_names[m_selected] : QString();
    if (!m_ask(QStringLiteral("您確定要刪除「%1」音場設定嗎？").arg(name)))
        return;
    if (!name.isEmpty()) {
        IniFile ini = IniFile::load(m_presetsFile, legacyCodePage(m_codePage));
        // The file is rewritten only when the section was there to remove.
        if (ini.removeSection(name))
            ini.save(m_presetsFile);
    }
    LoadEQ();
}

void EqPresets::restore()
{
    if (!m_ask(QStringLiteral("您確定要還原軟體預設音場設定嗎？")))
        return;
    WriteResourceFile(QLatin1String(kPresetsResource), m_presetsFile);
    LoadEQ();
}

}  // namespace sonelle
