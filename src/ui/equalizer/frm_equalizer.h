#pragma once

#include "effects/effects_engine.h"
#include "effects/eq_presets.h"
#include "ui/controls/cls_control.h"
#include "ui/controls/cls_tab_strip.h"
#include "ui/controls/cls_track_bar.h"
#include "ui/controls/fixed_dialog.h"

#include <array>
#include <functional>
#include <memory>

namespace sonelle {

class SettingsStore;

// The equalizer window: the sliders of the effect values, the on/off box and the preset
// list. It is built hidden at start-up and stays until the main window goes; its sliders
// are the store of the effect values, so every new stream takes its effects from them
// (SetFX) whether the window shows or not. Every user move of a slider applies at once,
// while the thumb is dragged. UI thread only.
class frmEqualizer : public FixedDialog {
    Q_OBJECT
public:
    // Fixed outer size as designed, in twips.
    static constexpr int kWidthTwips = 10035;
    static constexpr int kHeightTwips = 3650;

    // `backend` (the player's current stream) and `settings` outlive the window;
    // `isStream` tells whether a network stream plays (the tempo stays then).
    frmEqualizer(FxBackend& backend, std::function<bool()> isStream, SettingsStore& settings,
                 const QString& presetsFile, const QString& codePage, QWidget* owner = nullptr);
    ~frmEqualizer() override;

    // Builds the controls and reads [EQSetting]; applies nothing and stays hidden.
    void Form_Load();
    // Shown by the main window: modal, centred on its owner. Nothing is re-read.
    void showModal();
    // Writes the 22 positions to [EQSetting] (EQEnabled is written at each switch).
    void Form_Unload();

    // Attaches every effect to the stream that plays now (the track opener's hook).
    void SetFX() { m_effects.SetFX(); }
    void UpdateFX(int band, int position) { m_effects.UpdateFX(band, position); }
    void LoadEQ();

    EffectsEngine& effects() { return m_effects; }
    EqPresets& presets() { return *m_presets; }
    clsTrackBar& slider(EffectSlider which) { return m_sliders[std::size_t(which)]; }
    clsControl& chkEQEnabled() { return m_chkEQEnabled; }
    clsControl& listView() { return m_listView; }
    clsControl& txtPreset() { return m_txtPreset; }
    QWidget* PicSet() const { return m_picSet; }

    // The Yes/No question of the preset commands (true: Yes); a message box captioned
    // with the title unless a test sets another.
    std::function<bool(const QString& question)> ask;

private:
    void buildSliders();
    void buildPresetControls();
    void layoutBoxes();
    QWidget* box(QWidget* parent, const char* name, int left, int top, int width, int height);
    void sliderScrolled(EffectSlider which);
    void sliderRightClicked(EffectSlider which);
    // Moves every thumb to the value it stands for, without events.
    void showValues();
    void showPresets();
    void chkEQEnabled_Click();
    void cmdRebot_Click();

    EffectsEngine m_effects;
    SettingsStore& m_settings;
    std::unique_ptr<EqPresets> m_presets;
    bool m_loaded = false;
    bool m_unloaded = false;

    QWidget* m_picTab = nullptr;
    QWidget* m_picSet = nullptr;
    QWidget* m_picCancel = nullptr;
    QWidget* m_picEQEnabled = nullptr;
    clsTabStrip m_tab;
    std::array<clsTrackBar, kSliderCount> m_sliders;
    clsControl m_chkEQEnabled;
    clsControl m_cmdCancel;
    clsControl m_cmdRebot;
    clsControl m_listView;
    clsControl m_txtPreset;
    clsControl m_cmdSave;
    clsControl m_cmdDelete;
    clsControl m_cmdRestore;
};

}  // namespace sonelle
