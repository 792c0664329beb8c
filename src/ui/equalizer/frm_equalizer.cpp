/*
 * Builds the equalizer dialog and connects its controls to the effect values and the preset list.
 * Form_Load runs once, on the first showModal, and creates everything in dependency order: stored
 * values, boxes, sliders, tab, presets. A moved slider writes its position into m_effects.values()
 * and then reports the change to m_effects; in the other direction, showValues copies all
 * positions back to the sliders after a reset or an applied preset. Presets follow the same
 * pattern, with m_presets holding the state and showPresets redrawing it. Closing only hides the
 * window, and Form_Unload saves the values.
 */
#include "ui/equalizer/frm_equalizer.h"

#include "core/settings_store.h"
#include "core/window_placement.h"
#include "ui/playlist/message_boxes.h"

#include <QLabel>

namespace sonelle {
namespace {

constexpr int px(int twips) { return pixelsFromTwips(twips); }

// Indexed by band number, so the order must follow that of bandSlider().
constexpr const char* kBandLabels[kBandCount] = {"55",  "77", "110", "156", "220", "311", "440", "622",
                                                 "880", "1K", "2K",  "4K",  "5K",  "7K",  "10K", "14K"};

// The horizontal sliders: box name, caption, caption box and slider box (twips, in the
// effect area).
struct HorizontalSpec {
    EffectSlider slider;
    const char* box;
    const char* caption;
    int left;
    int captionTop;
    int sliderTop;
};
constexpr HorizontalSpec kHorizontal[] = {
    {EffectSlider::Balance, "picBalance", "聲音平衡", 5940, 105, 375},
    {EffectSlider::Tempo, "PicSongTempo", "聲音快轉", 5940, 795, 1065},
    {EffectSlider::Pitch, "PicSongPitch", "聲音變調", 5940, 1485, 1755},
    {EffectSlider::Reverb, "picReverb", "Reverb", 6855, 105, 375},
    {EffectSlider::Echo, "picEcho", "Echo", 6855, 795, 1065},
    {EffectSlider::Chorus, "picChorus", "Chorus", 6855, 1485, 1755},
};
constexpr int kHorizontalWidth = 900;
constexpr int kCaptionHeight = 230;
constexpr int kHorizontalHeight = 360;

QLabel* label(QWidget* parent, const QString& text, QRect geometry, Qt::Alignment align)
{
    auto* caption = new QLabel(text, parent);
    caption->setGeometry(geometry);
    caption->setAlignment(align);
    return caption;
}

}  // namespace

frmEqualizer::frmEqualizer(FxBackend& backend, std::function<bool()> isStream, SettingsStore& settings,
                           const QString& presetsFile, const QString& codePage, QWidget* owner)
    : FixedDialog(owner),
      m_effects(backend, std::move(isStream), &settings),
      m_settings(settings)
{
    ask = [this](const QString& question) { return askYesNo(this, question); };
    // The callback looks `ask` up at each question, so a function assigned to it later is used for
    // the presets too.
    m_presets = std::make_unique<EqPresets>(presetsFile, codePage,
                                            [this](const QString& question) { return ask(question); });
    setObjectName(QStringLiteral("frmEqualizer"));
}

frmEqualizer::~frmEqualizer() = default;

QWidget* frmEqualizer::box(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    // The parent owns the box through Qt's parent-child relation, so callers need not delete it.
    auto* host = new QWidget(parent);
    host->setObjectName(QString::fromLatin1(name));
    host->setGeometry(px(left), px(top), px(width), px(height));
    return host;
}

void frmEqualizer::Form_Load()
{
    // A second run would create every box and connection again.
    if (m_loaded)
        return;
    setWindowTitle(QStringLiteral("音效等化器"));
    setAccessibleName(QStringLiteral("音效等化器"));
    setDesignSize(kWidthTwips, kHeightTwips);
    // Has to come before the check box and the sliders are set up, as both take their state from
    // these values.
    m_effects.values() = EffectValues::load(m_settings);

    m_picEQEnabled = box(this, "picEQEnabled", 195, 2805, 2175, 240);
    m_chkEQEnabled.setTargetPictureBox(m_picEQEnabled);
    m_chkEQEnabled.Create(clsControl::kCheckBox);
    m_chkEQEnabled.setText(QStringLiteral("開啟音效等化器"));
    m_chkEQEnabled.setChecked(m_effects.values().enabled());
    // Connected after setChecked, so that restoring the stored state cannot run
    // chkEQEnabled_Click.
    connect(&m_chkEQEnabled, &clsControl::Click, this, &frmEqualizer::chkEQEnabled_Click);

    // The geometry given here for picTab and PicSet is provisional: layoutBoxes replaces it. Boxes
    // inside PicSet are placed relative to it and move along.
    m_picTab = box(this, "picTab", 165, 120, 500, 500);
    m_picSet = box(this, "PicSet", 165, 345, 9690, 2250);
    m_picSet->setAccessibleName(QStringLiteral("音場設定"));
    m_picCancel = box(this, "picCancel", 8580, 2730, 1275, 380);

    QWidget* picRebot = box(m_picSet, "picRebotEqualizer", 8805, 1740, 825, 380);
    m_cmdRebot.setTargetPictureBox(picRebot);
    m_cmdRebot.Create(clsControl::kButton);
    m_cmdRebot.setText(QStringLiteral("歸 零"));
    connect(&m_cmdRebot, &clsControl::Click, this, &frmEqualizer::cmdRebot_Click);
    m_cmdCancel.setTargetPictureBox(m_picCancel);
    m_cmdCancel.Create(clsControl::kButton);
    m_cmdCancel.setText(QStringLiteral("關 閉"));
    // Hides the dialog without unloading it, so the controls and values are still there at the
    // next showModal.
    connect(&m_cmdCancel, &clsControl::Click, this, &QDialog::hide);

    buildSliders();

    m_tab.setTargetPictureBox(m_picTab);
    m_tab.Create();
    m_tab.TabsAdd(0, QStringLiteral("音場設定"));
    m_tab.hwnd()->setAccessibleName(QStringLiteral("音場設定"));
    // Needs the client size from setDesignSize and the height of m_picCancel, both set above.
    layoutBoxes();
    // The effect area is a sibling of the tab box, not its child, so only the stacking order puts
    // it in front of the page.
    m_picSet->raise();
    // Disabling the area disables every slider, button and list inside it, so the initial state
    // has to match the check box.
    m_picSet->setEnabled(m_chkEQEnabled.Checked());

    buildPresetControls();
    // Fills the list and the name field, so it needs the controls from buildPresetControls.
    LoadEQ();
    // Comes last because it copies the names of the controls to their boxes, and these must exist
    // and be named by then.
    nameHostBoxes();
    m_loaded = true;
}

void frmEqualizer::buildSliders()
{
    const auto addSlider = [this](EffectSlider which, QWidget* host, bool vertical, const QString& name) {
        clsTrackBar& bar = slider(which);
        bar.setTargetPictureBox(host);
        bar.setOrientation(vertical);
        bar.Create();
        const SliderRange range = sliderRange(which);
        bar.setMin(range.minimum);
        bar.setMax(range.maximum);
        bar.hwnd()->setAccessibleName(name);
        // `which` is captured by value, because the handler outlives this call of addSlider.
        auto onScroll = [this, which] { sliderScrolled(which); };
        connect(&bar, vertical ? &clsTrackBar::VScroll : &clsTrackBar::HScroll, this, onScroll);
        connect(&bar, &clsTrackBar::RightClick, this, [this, which] { sliderRightClicked(which); });
    };

    addSlider(EffectSlider::Gain, box(m_picSet, "picGain", 45, 165, 315, 1725), true, QStringLiteral("Gain"));
    label(m_picSet, QStringLiteral("Gain"), QRect(px(30), px(1920), px(345), 16), Qt::AlignLeft | Qt::AlignTop);
    for (int band = 0; band < kBandCount; ++band) {
        // Boxes are 315 wide at a step of 345, which leaves gaps of 30. Band 0 starts at 390 and
        // band 15 at 5565; the latter ends at 5880, just before the horizontal sliders at 5940.
        const int left = 390 + 345 * band;
        const QString name = QString::fromLatin1(kBandLabels[band]);
        const QByteArray boxName = "PicEQ" + QByteArray::number(band);
        addSlider(bandSlider(band), box(m_picSet, boxName.constData(), left, 165, 315, 1725), true, name);
        // The label is 2 pixels wider than the slider box on each side, giving the text a little
        // more room.
        label(m_picSet, name, QRect(px(left) - 2, px(1920), px(315) + 4, 16), Qt::AlignHCenter | Qt::AlignTop);
    }
    for (const HorizontalSpec& spec : kHorizontal) {
        const QString caption = QString::fromUtf8(spec.caption);
        // The caption box takes the slider box's name with a 1 added, such as picEcho1, so the two
        // object names differ.
        const QByteArray captionBox = QByteArray(spec.box) + "1";
        QWidget* captionHost = box(m_picSet, captionBox.constData(), spec.left, spec.captionTop, kHorizontalWidth,
                                   kCaptionHeight);
        label(captionHost, caption, captionHost->rect(), Qt::AlignLeft | Qt::AlignVCenter);
        addSlider(spec.slider, box(m_picSet, spec.box, spec.left, spec.sliderTop, kHorizontalWidth, kHorizontalHeight),
                  false, caption);
    }
    slider(EffectSlider::Reverb).setPageSize(1);
    // Runs after the loops, when every slider has been created and has its range.
    showValues();
}

void frmEqualizer::buildPresetControls()
{
    m_txtPreset.setTargetPictureBox(box(m_picSet, "picPreset", 8805, 105, 825, 330));
    m_txtPreset.setBorderStyle(3);
    m_txtPreset.Create(clsControl::kEdit);
    m_txtPreset.hwnd()->setAccessibleName(QStringLiteral("音場名稱"));
    // Passes the field's current text to the presets, which keep their own copy of the name.
    connect(&m_txtPreset, &clsControl::Click, this, [this] { m_presets->setNameBox(m_txtPreset.text()); });

    const struct {
        clsControl* button;
        const char* box;
        int top;
        const char* caption;
    } buttons[] = {
        {&m_cmdSave, "picSave", 480, "儲 存"},
        {&m_cmdDelete, "picDelete", 900, "刪 除"},
        {&m_cmdRestore, "picRestore", 1320, "還原清單"},
    };
    for (const auto& spec : buttons) {
        spec.button->setTargetPictureBox(box(m_picSet, spec.box, 8805, spec.top, 825, 380));
        spec.button->Create(clsControl::kButton);
        spec.button->setText(QString::fromUtf8(spec.caption));
    }
    connect(&m_cmdSave, &clsControl::Click, this, [this] {
        // The name may have been typed since the last click in the field, so it is handed over
        // again before saving.
        m_presets->setNameBox(m_txtPreset.text());
        m_presets->save(m_effects.values());
        showPresets();
    });
    connect(&m_cmdDelete, &clsControl::Click, this, [this] {
        // Takes no argument: the presets act on the selection they hold themselves, set by the
        // click handler of the list.
        m_presets->remove();
        showPresets();
    });
    connect(&m_cmdRestore, &clsControl::Click, this, [this] {
        m_presets->restore();
        showPresets();
    });

    m_listView.setTargetPictureBox(box(m_picSet, "picListView", 7785, 105, 975, 2010));
    m_listView.setBorderStyle(3);
    m_listView.Create(clsControl::kListSingle);
    m_listView.hwnd()->setAccessibleName(QStringLiteral("音場清單"));
    // A single click selects a preset and shows its name, leaving the sound alone; only a double
    // click applies it.
    connect(&m_listView, &clsControl::Click, this, [this] {
        m_presets->select(m_listView.ListIndex());
        m_txtPreset.setText(m_presets->nameBox());
    });
    connect(&m_listView, &clsControl::DblClick, this, [this] {
        m_presets->applySelected(m_effects);
        // Applying changes the values behind the sliders, so their positions have to be brought up
        // to date.
        showValues();
    });
}

void frmEqualizer::layoutBoxes()
{
    // The tab strip takes the client area above the close button; the effect area lies
    // on its page.
    const QSize inner = fixedClientSize();
    // The strip starts 5 pixels from the left, top and right edges. Its height leaves the close
    // button's height plus 8 pixels free below.
    const QRect tab(5, 5, inner.width() - 10, inner.height() - m_picCancel->height() - 13);
    m_picTab->setGeometry(tab);
    // Insets the area by 2 pixels on the left, 3 on the right and 4 at the bottom; the 23 at the
    // top keep the tab itself visible.
    m_picSet->setGeometry(tab.left() + 2, tab.top() + 23, tab.width() - 5, tab.height() - 27);
    // Without a background of its own the area would let the tab box behind it show through.
    m_picSet->setAutoFillBackground(true);
}

void frmEqualizer::LoadEQ()
{
    m_presets->setNameBox(m_txtPreset.text());
    m_presets->LoadEQ();
    showPresets();
}

void frmEqualizer::showPresets()
{
    // The list is rebuilt from the presets each time, so the selection must be set again; a
    // negative index means none is selected.
    m_listView.Clear();
    for (const QString& name : m_presets->names())
        m_listView.AddItem(name);
    if (m_presets->selected() >= 0)
        m_listView.setListIndex(m_presets->selected());
    m_txtPreset.setText(m_presets->nameBox());
}

void frmEqualizer::showValues()
{
    // Relies on m_sliders being in the order of the EffectSlider values, as the index is cast
    // straight to one.
    for (int i = 0; i < kSliderCount; ++i)
        m_sliders[std::size_t(i)].setValue(m_effects.values().position(EffectSlider(i)));
}

void frmEqualizer::sliderScrolled(EffectSlider which)
{
    // The position is stored first, because scrolled() is told only which slider moved, not where
    // to.
    m_effects.values().setPosition(which, slider(which).Value());
    m_effects.scrolled(which);
}

void frmEqualizer::sliderRightClicked(EffectSlider which)
{
    // Checked here so that a right click changes nothing while the equalizer is switched off.
    if (!m_picSet->isEnabled())
        return;
    slider(which).setValue(0);
    m_effects.rightClicked(which);
}

void frmEqualizer::chkEQEnabled_Click()
{
    const bool on = m_chkEQEnabled.Checked();
    m_picSet->setEnabled(on);
    m_effects.setEnabled(on);
}

void frmEqualizer::cmdRebot_Click()
{
    // Resets the values first; the sliders are then redrawn from them.
    m_effects.reset();
    showValues();
}

void frmEqualizer::showModal()
{
    // Controls are built on first use, and later calls show the same window with its state kept.
    if (!m_loaded)
        Form_Load();
    showModalCentred();
}

void frmEqualizer::Form_Unload()
{
    // Skips a window that was never loaded, since the stored values are read in Form_Load, and
    // makes a repeated call harmless: the values are saved once.
    if (!m_loaded || m_unloaded)
        return;
    m_unloaded = true;
    m_effects.values().save(m_settings);
    hide();
}

}  // namespace sonelle
