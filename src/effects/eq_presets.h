#pragma once

#include "effects/effects_engine.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace sonelle {

// The preset list of the equalizer window over the presets file: one section a preset,
// keys EQPresets0..EQPresets15 holding band slider positions. The list, its selection
// and the name box are kept here; the window shows them and asks the questions through
// `ask` (a Yes/No message box; true for Yes). The file is read one way for the list, the
// bands, saves and deletes (IniFile::decodeText with `codePage`): a byte-order mark gives
// UTF-16, anything else is legacy text (valid UTF-8, else the code page). A save writes
// the whole file back as UTF-16LE with its mark, every name kept.
class EqPresets {
public:
    using Ask = std::function<bool(const QString& question)>;

    EqPresets(QString presetsFile, QString codePage, Ask ask);

    // Rebuilds the list from the file (sections in file order) and selects the first
    // entry, copying its name into the name box. An unreadable, empty or 64 MiB file
    // leaves the list empty and the name box as it was.
    void LoadEQ();

    const QStringList& names() const { return m_names; }
    int selected() const { return m_selected; }  // -1: none
    // A click on an entry: selects it and copies its name into the name box.
    void select(int index);
    QString nameBox() const { return m_nameBox; }
    void setNameBox(const QString& text) { m_nameBox = text; }

    // Double-click: sets the sixteen band sliders from the selected preset (a missing or
    // non-numeric value gives 0) and runs the gain handler, which applies them.
    void applySelected(EffectsEngine& effects);
    // The band positions a preset holds (a missing or non-numeric value gives 0),
    // before the sliders hold them to their range.
    std::array<int, kBandCount> presetBands(const QString& name) const;
    // "儲 存": writes the sixteen band positions under the name in the name box, after
    // the question; an existing preset keeps its place, a new one goes last.
    void save(const EffectValues& values);
    // "刪 除": removes the selected preset, after the question.
    void remove();
    // "還原清單": puts back the default presets file, after the question.
    void restore();

private:
    QString m_presetsFile;
    QString m_codePage;
    Ask m_ask;
    QStringList m_names;
    int m_selected = -1;
    QString m_nameBox;
};

// The section names of a presets file's text (IniFile::decodeText with `codePage`), in
// order: lines (split at CR LF) longer than two characters that start with "[" and end
// with "]".
QStringList presetNames(const QByteArray& fileBytes, const QString& codePage);

}  // namespace sonelle
