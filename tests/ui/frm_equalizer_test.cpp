// The equalizer window as a user meets it, on a real stream of the audio library: its
// sliders, the on/off box, the reset and close buttons, the preset list, and the values
// it reads at start-up and writes when it goes.

#include "audio/library.h"
#include "core/embedded_defaults.h"
#include "core/ini_file.h"
#include "core/settings_store.h"
#include "effects/library_fx_backend.h"
#include "support/audio_fixtures.h"
#include "support/files.h"
#include "support/temp_home.h"
#include "ui/equalizer/frm_equalizer.h"
#include "text_input.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <sys/stat.h>

using namespace sonelle;
using sonelle::testing::TempHome;

namespace {

const QString kEq = QStringLiteral("EQSetting");

class EqualizerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_written);
        ASSERT_TRUE(WriteResourceFile(QLatin1String(kPresetsResource), m_presetsFile));
        const QString tone = m_home.file("tone.wav");
        ASSERT_TRUE(sonelle::testing::makeAudio(tone, "sine=frequency=156:duration=30", {"-ac", "2"}));
        const audio::Handle source = m_library.streamCreateDecoder(m_library.openFileDecoder(tone.toStdString()));
        m_channel = m_library.tempoCreate(source);
        ASSERT_NE(m_channel, 0u);
    }

    // A window as the player loads it at start-up, over the store as it is now.
    std::unique_ptr<frmEqualizer> load()
    {
        auto window = std::make_unique<frmEqualizer>(m_backend, [this] { return m_isStream; }, m_store,
                                                     m_presetsFile, QStringLiteral("CP950"));
        window->Form_Load();
        return window;
    }

    // The gain in dB the library holds for a band of the window's equalizer; NaN when
    // the stream has no equalizer.
    float bandGain(frmEqualizer& window, int band)
    {
        audio::FxParams params = audio::PeakEqParams{};
        std::get<audio::PeakEqParams>(params).lBand = band;
        if (!m_library.fxGetParameters(window.effects().EqFxHandle, params))
            return std::nanf("");
        return std::get<audio::PeakEqParams>(params).fGain;
    }

    float echoMix(frmEqualizer& window)
    {
        audio::FxParams params = audio::EchoParams{};
        if (!m_library.fxGetParameters(window.effects().EchoFxHandle, params))
            return std::nanf("");
        return std::get<audio::EchoParams>(params).fWetDryMix;
    }

    float attribute(audio::Attribute which) { return m_library.channelGetAttribute(m_channel, which).value_or(-99); }

    // A real drag of a slider's thumb to `value`: press on the thumb, move, release.
    static int drag(clsTrackBar& bar, int value)
    {
        QSlider* slider = bar.hwnd();
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        option.upsideDown = slider->orientation() == Qt::Horizontal ? slider->invertedAppearance()
                                                                    : !slider->invertedAppearance();
        const QRect thumb = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
        QPoint at = thumb.center();
        const int start = slider->value();
        QTest::mousePress(slider, Qt::LeftButton, {}, at);
        // A pixel at a time until the thumb reaches or passes the value.
        for (int step = 0; step < 200 && slider->value() != value; ++step) {
            if (step > 0 && (slider->value() > value) != (start > value))
                break;
            const int direction = value > slider->value() ? 1 : -1;
            // Vertical sliders here have their minimum at the top.
            if (slider->orientation() == Qt::Vertical)
                at.ry() = std::clamp(at.y() + direction, groove.top(), groove.bottom());
            else
                at.rx() = std::clamp(at.x() + direction, groove.left(), groove.right());
            QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(slider, &move);
        }
        QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
        return slider->value();
    }

    static void rightClick(clsTrackBar& bar)
    {
        QTest::mouseClick(bar.hwnd(), Qt::RightButton, {}, bar.hwnd()->rect().center());
    }

    static QPushButton* button(frmEqualizer& window, const char* text)
    {
        for (QPushButton* candidate : window.findChildren<QPushButton*>())
            if (candidate->text() == QString::fromUtf8(text))
                return candidate;
        ADD_FAILURE() << "no button " << text;
        return nullptr;
    }

    static void click(clsControl& control)
    {
        auto* button = qobject_cast<QAbstractButton*>(control.hwnd());
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    void setStored(const QString& key, const QString& value) { m_store.setValue(kEq, key, value); }

    TempHome m_home;
    QString m_settingsFile = m_home.file("Setting.ini");
    QString m_presetsFile = m_home.file("EQPresets.ini");
    bool m_written = WriteResourceFile(QLatin1String(kSettingsResource), m_settingsFile);
    SettingsStore m_store{m_settingsFile};
    audio::Library m_library{{.output = "null", .useEnvironment = false}};
    audio::Handle m_channel = 0;
    bool m_isStream = false;
    LibraryFxBackend m_backend{m_library, [this] { return m_channel; }};
    std::vector<QString> m_questions;
};

TEST_F(EqualizerWindow, LoadsHiddenWithTheStoredValuesHeldToTheirRanges)
{
    setStored("EQEnabled", "1");
    setStored("EQ5", "25");
    setStored("EQ6", "-3.5");
    setStored("Gain", "abc");
    setStored("Tempo", "-99");
    setStored("Pitch", "4x");
    setStored("Reverb", "12.5");
    setStored("Chorus", "100");
    auto window = load();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("音效等化器"));
    EXPECT_EQ(window->size(), QSize(663, 212));
    EXPECT_TRUE(window->chkEQEnabled().Checked());
    const struct {
        EffectSlider slider;
        int value;
    } expected[] = {
        {EffectSlider::Band5, 10},  {EffectSlider::Band6, -4},   {EffectSlider::Gain, 0},
        {EffectSlider::Tempo, -40}, {EffectSlider::Pitch, 4},    {EffectSlider::Reverb, 12},
        {EffectSlider::Chorus, 100}, {EffectSlider::Band0, 0},
    };
    for (const auto& row : expected) {
        EXPECT_EQ(window->slider(row.slider).Value(), row.value) << settingKey(row.slider).toStdString();
        EXPECT_EQ(window->slider(row.slider).hwnd()->value(), row.value);
    }
    // Loading applies nothing: the stream has no effect yet.
    EXPECT_TRUE(std::isnan(bandGain(*window, 5)));
    EXPECT_FLOAT_EQ(attribute(audio::Attribute::Tempo), 0.0f);
    // The first track opens: every value reaches the stream.
    window->SetFX();
    EXPECT_FLOAT_EQ(bandGain(*window, 5), -10.0f);
    EXPECT_FLOAT_EQ(bandGain(*window, 6), 4.0f);
    EXPECT_FLOAT_EQ(attribute(audio::Attribute::Tempo), -40.0f);
    EXPECT_FLOAT_EQ(attribute(audio::Attribute::TempoPitch), 4.0f);
}

TEST_F(EqualizerWindow, SlidersApplyWhileDraggedAndRightClicksReset)
{
    setStored("EQEnabled", "1");
    setStored("Gain", "4");
    auto window = load();
    window->SetFX();
    window->showModal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);

    // Band 3 dragged up to -6 passes through every position on the way, each applied.
    std::vector<float> heard;
    QObject::connect(window->slider(bandSlider(3)).hwnd(), &QSlider::valueChanged,
                     [&] { heard.push_back(bandGain(*window, 3)); });
    drag(window->slider(bandSlider(3)), -6);
    EXPECT_EQ(window->slider(bandSlider(3)).Value(), -6);
    EXPECT_FLOAT_EQ(bandGain(*window, 3), 6.0f - 2.0f);
    ASSERT_GE(heard.size(), 6u);
    EXPECT_FLOAT_EQ(heard.front(), 1.0f - 2.0f);  // -1 is the first step up from 0

    // Horizontal ones too: the balance is a pan, the echo a wet/dry mix.
    const int balance = drag(window->slider(EffectSlider::Balance), 5);
    EXPECT_NEAR(balance, 5, 1);
    EXPECT_FLOAT_EQ(attribute(audio::Attribute::Pan), float(balance / 10.0));
    const int echo = drag(window->slider(EffectSlider::Echo), 30);
    EXPECT_NEAR(echo, 30, 2);
    EXPECT_FLOAT_EQ(echoMix(*window), float(echo));

    // Right click on the gain: to 0, and every band again without the gain share.
    rightClick(window->slider(EffectSlider::Gain));
    EXPECT_EQ(window->slider(EffectSlider::Gain).Value(), 0);
    EXPECT_FLOAT_EQ(bandGain(*window, 3), 6.0f);
    EXPECT_FLOAT_EQ(bandGain(*window, 0), 0.0f);
    rightClick(window->slider(EffectSlider::Echo));
    EXPECT_EQ(window->slider(EffectSlider::Echo).hwnd()->value(), 0);
    EXPECT_FLOAT_EQ(echoMix(*window), 0.0f);

    // "歸 零": every slider to 0 and applied; the box stays on.
    const int tempo = drag(window->slider(EffectSlider::Tempo), 10);
    EXPECT_NEAR(tempo, 10, 2);
    EXPECT_FLOAT_EQ(attribute(audio::Attribute::Tempo), float(tempo));
    QTest::mouseClick(button(*window, "歸 零"), Qt::LeftButton);
    for (int i = 0; i < kSliderCount; ++i)
        EXPECT_EQ(window->slider(EffectSlider(i)).hwnd()->value(), 0) << i;
    EXPECT_FLOAT_EQ(bandGain(*window, 3), 0.0f);
    EXPECT_FLOAT_EQ(attribute(audio::Attribute::Tempo), 0.0f);
    EXPECT_FLOAT_EQ(attribute(audio::Attribute::Pan), 0.0f);
    EXPECT_TRUE(window->chkEQEnabled().Checked());
}

TEST_F(EqualizerWindow, TheBoxSwitchesEverythingAndOnlyItAndCloseRespondWhileOff)
{
    setStored("EQEnabled", "1");
    setStored("EQ3", "-5");
    setStored("Pitch", "2");
    auto window = load();
    window->SetFX();
    window->showModal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    click(window->chkEQEnabled());
    EXPECT_EQ(m_store.value(kEq, "EQEnabled"), "0");
    EXPECT_TRUE(std::isnan(bandGain(*window, 3)));
    EXPECT_FLOAT_EQ(attribute(audio::Attribute::TempoPitch), 0.0f);
    // Everything in the effect area is disabled; the box and "關 閉" are not.
    int disabled = 0;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(window.get())
            || (!qobject_cast<QSlider*>(child) && !qobject_cast<QAbstractButton*>(child)
                && !qobject_cast<QListWidget*>(child) && !qobject_cast<QLineEdit*>(child)))
            continue;
        const bool inEffectArea = window->PicSet()->isAncestorOf(child);
        EXPECT_EQ(child->isEnabled(), !inEffectArea) << child->accessibleName().toStdString()
                                                     << child->metaObject()->className();
        disabled += inEffectArea;
    }
    EXPECT_EQ(disabled, 23 + 1 + 1 + 4);  // sliders, list, name box, four buttons
    // A right click on a disabled slider changes nothing either.
    rightClick(window->slider(bandSlider(3)));
    EXPECT_EQ(window->slider(bandSlider(3)).Value(), -5);

    // On again: every value is back on the stream, positions as they were.
    click(window->chkEQEnabled());
    EXPECT_EQ(m_store.value(kEq, "EQEnabled"), "1");
    EXPECT_FLOAT_EQ(bandGain(*window, 3), 5.0f);
    EXPECT_FLOAT_EQ(attribute(audio::Attribute::TempoPitch), 2.0f);
    EXPECT_TRUE(window->PicSet()->isEnabled());
}

TEST_F(EqualizerWindow, EnterPressesNoButtonAndAssistiveTechnologiesWorkTheBoxAndSliders)
{
    setStored("EQEnabled", "1");
    setStored("EQ3", "-5");
    setStored("Gain", "4");
    auto window = load();
    window->SetFX();
    window->showModal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // Enter in the name box (or with the focus anywhere else) resets nothing.
    QWidget* name = window->txtPreset().hwnd();
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("ab"));
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(name, Qt::Key_Enter);
    window->slider(EffectSlider::Gain).hwnd()->setFocus();
    QTest::keyClick(window->slider(EffectSlider::Gain).hwnd(), Qt::Key_Return);
    EXPECT_EQ(window->slider(bandSlider(3)).Value(), -5);
    EXPECT_EQ(window->slider(EffectSlider::Gain).Value(), 4);
    EXPECT_FLOAT_EQ(bandGain(*window, 3), 5.0f - 2.0f);
    EXPECT_TRUE(window->isVisible());
    for (QPushButton* push : window->findChildren<QPushButton*>())
        EXPECT_FALSE(push->autoDefault() || push->isDefault()) << push->text().toStdString();

    // A value set through the accessible value interface is heard like a drag.
    QAccessibleInterface* band = QAccessible::queryAccessibleInterface(window->slider(bandSlider(3)).hwnd());
    ASSERT_NE(band, nullptr);
    band->valueInterface()->setCurrentValue(-8);
    EXPECT_EQ(window->slider(bandSlider(3)).Value(), -8);
    EXPECT_FLOAT_EQ(bandGain(*window, 3), 8.0f - 2.0f);

    // The box toggled through its action switches the effects and writes the key.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(window->chkEQEnabled().hwnd());
    ASSERT_NE(box, nullptr);
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(m_store.value(kEq, "EQEnabled"), "0");
    EXPECT_FALSE(window->PicSet()->isEnabled());
    EXPECT_TRUE(std::isnan(bandGain(*window, 3)));
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(m_store.value(kEq, "EQEnabled"), "1");
    EXPECT_TRUE(window->PicSet()->isEnabled());
    EXPECT_FLOAT_EQ(bandGain(*window, 3), 6.0f);
}

TEST_F(EqualizerWindow, CloseHidesKeepsPositionsAndUnloadStoresThemForTheNextStart)
{
    setStored("EQEnabled", "1");
    int reverb = 0;
    {
        auto window = load();
        window->SetFX();
        window->showModal();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        drag(window->slider(bandSlider(7)), -8);
        reverb = drag(window->slider(EffectSlider::Reverb), 40);
        ASSERT_NEAR(reverb, 40, 2);
        QTest::mouseClick(button(*window, "關 閉"), Qt::LeftButton);
        EXPECT_FALSE(window->isVisible());
        // Hidden, the values stay in force and nothing was written yet.
        EXPECT_FLOAT_EQ(bandGain(*window, 7), 8.0f);
        EXPECT_EQ(m_store.value(kEq, "EQ7"), "0");
        window->showModal();
        EXPECT_EQ(window->slider(bandSlider(7)).hwnd()->value(), -8);
        EXPECT_EQ(window->slider(EffectSlider::Reverb).hwnd()->value(), reverb);
        // A size change snaps back.
        window->setMinimumSize(0, 0);
        window->setMaximumSize(4000, 4000);
        window->resize(800, 500);
        QTRY_COMPARE(window->size(), QSize(663, 212));
        window->Form_Unload();
    }
    EXPECT_EQ(m_store.value(kEq, "EQ7"), "-8");
    EXPECT_EQ(m_store.value(kEq, "Reverb"), QString::number(reverb));
    ASSERT_TRUE(m_store.flush());
    SettingsStore restarted(m_settingsFile);
    frmEqualizer next(m_backend, [] { return false; }, restarted, m_presetsFile, QStringLiteral("CP950"));
    next.Form_Load();
    EXPECT_EQ(next.slider(bandSlider(7)).Value(), -8);
    EXPECT_EQ(next.slider(EffectSlider::Reverb).Value(), reverb);
}

TEST_F(EqualizerWindow, PresetListAppliesSavesDeletesAndRestores)
{
    setStored("EQEnabled", "1");
    setStored("Gain", "-2");
    auto window = load();
    window->ask = [this](const QString& question) {
        m_questions.push_back(question);
        return true;
    };
    window->SetFX();
    auto* list = qobject_cast<QListWidget*>(window->listView().hwnd());
    ASSERT_NE(list, nullptr);
    const QStringList defaults = {"聲樂", "布魯斯", "古典", "鄉村", "舞曲", "民俗", "爵士",
                                  "新世紀", "老歌", "歌劇", "饒舌", "雷鬼", "搖滾"};
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    EXPECT_EQ(shown, defaults);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(window->txtPreset().text(), QStringLiteral("聲樂"));

    // A double click on "搖滾" sets its bands and applies them with the gain as it was.
    QListWidgetItem* rock = list->item(12);
    window->showModal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    list->scrollToItem(rock);
    const QPoint rockAt = list->visualItemRect(rock).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rockAt);
    EXPECT_EQ(window->txtPreset().text(), QStringLiteral("搖滾"));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rockAt);
    const int rockBands[16] = {-4, -2, -1, -2, -3, -1, 2, 1, 1, 2, 1, 0, -1, -2, -4, -5};
    for (int band = 0; band < 16; ++band) {
        EXPECT_EQ(window->slider(bandSlider(band)).hwnd()->value(), rockBands[band]) << band;
        EXPECT_FLOAT_EQ(bandGain(*window, band), -rockBands[band] + 1.0f) << band;
    }
    EXPECT_EQ(window->slider(EffectSlider::Gain).Value(), -2);
    EXPECT_TRUE(m_questions.empty());

    // Saving under a new name appends it; the list comes back with the first selected.
    auto* name = qobject_cast<QLineEdit*>(window->txtPreset().hwnd());
    name->clear();
    sonelle::testing::typeText(name, QStringLiteral("我的"));
    QTest::mouseClick(button(*window, "儲 存"), Qt::LeftButton);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions.back(), QStringLiteral("您確定要儲存「我的」音場設定嗎？"));
    ASSERT_EQ(list->count(), 14);
    EXPECT_EQ(list->item(13)->text(), QStringLiteral("我的"));
    EXPECT_EQ(window->txtPreset().text(), QStringLiteral("聲樂"));
    QByteArray bytes = sonelle::testing::readBytes(m_presetsFile);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_EQ(IniFile::fromBytes(bytes).value("我的", "EQPresets15"), "-5");
    EXPECT_EQ(IniFile::fromBytes(bytes).sectionNames().size(), 14);

    // An empty name box asks nothing and writes nothing.
    name->clear();
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::mouseClick(button(*window, "儲 存"), Qt::LeftButton);
    EXPECT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(sonelle::testing::readBytes(m_presetsFile), bytes);

    // Deleting the selected one.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QTest::mouseClick(button(*window, "刪 除"), Qt::LeftButton);
    EXPECT_EQ(m_questions.back(), QStringLiteral("您確定要刪除「布魯斯」音場設定嗎？"));
    ASSERT_EQ(list->count(), 13);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("古典"));
    bytes = sonelle::testing::readBytes(m_presetsFile);
    EXPECT_FALSE(IniFile::fromBytes(bytes).sectionNames().contains("布魯斯"));

    // No to the question changes nothing.
    window->ask = [](const QString&) { return false; };
    QTest::mouseClick(button(*window, "還原清單"), Qt::LeftButton);
    EXPECT_EQ(sonelle::testing::readBytes(m_presetsFile), bytes);
    window->ask = [](const QString&) { return true; };
    QTest::mouseClick(button(*window, "還原清單"), Qt::LeftButton);
    EXPECT_EQ(sonelle::testing::readBytes(m_presetsFile), defaultResource(QLatin1String(kPresetsResource)));
    EXPECT_EQ(list->count(), 13);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("布魯斯"));
    // None of them moved a slider.
    EXPECT_EQ(window->slider(bandSlider(15)).Value(), -5);
    EXPECT_EQ(window->slider(EffectSlider::Gain).Value(), -2);
}

TEST_F(EqualizerWindow, DamagedOrReadOnlyPresetsFileLosesNothing)
{
    setStored("EQEnabled", "1");
    // Half a file: cut inside a section, an odd byte at the end, a section "[]".
    QByteArray damaged = defaultResource(QLatin1String(kPresetsResource)).left(1001);
    damaged += QStringLiteral("\r\n[]\r\n").toUtf8();
    ASSERT_TRUE(sonelle::testing::writeBytes(m_presetsFile, damaged));
    auto window = load();
    window->ask = [](const QString&) { return true; };
    auto* list = qobject_cast<QListWidget*>(window->listView().hwnd());
    EXPECT_GE(list->count(), 1);
    EXPECT_LT(list->count(), 13);
    for (int i = 0; i < list->count(); ++i)
        EXPECT_FALSE(list->item(i)->text().isEmpty());
    window->showModal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    for (int band = 0; band < 16; ++band) {
        const int value = window->slider(bandSlider(band)).Value();
        EXPECT_TRUE(value >= -10 && value <= 10);
    }

    // Read-only: save, delete and restore leave the file as it is.
    ASSERT_TRUE(sonelle::testing::writeBytes(m_presetsFile, defaultResource(QLatin1String(kPresetsResource))));
    ASSERT_EQ(::chmod(QFile::encodeName(m_presetsFile).constData(), 0444), 0);
    // (Rights that ignore file permissions cannot see a read-only file.)
    if (!QFile(m_presetsFile).open(QIODevice::WriteOnly | QIODevice::Append)) {
        window->LoadEQ();
        const QByteArray before = sonelle::testing::readBytes(m_presetsFile);
        auto* name = qobject_cast<QLineEdit*>(window->txtPreset().hwnd());
        name->clear();
        sonelle::testing::typeText(name, QStringLiteral("新的"));
        QTest::mouseClick(button(*window, "儲 存"), Qt::LeftButton);
        QTest::mouseClick(button(*window, "刪 除"), Qt::LeftButton);
        EXPECT_EQ(sonelle::testing::readBytes(m_presetsFile), before);
        EXPECT_EQ(list->count(), 13);
    }

    // Missing: the list is empty, and a save makes the file with the one section.
    ASSERT_EQ(::chmod(QFile::encodeName(m_presetsFile).constData(), 0644), 0);
    QFile::remove(m_presetsFile);
    window->LoadEQ();
    EXPECT_EQ(list->count(), 0);
    auto* name = qobject_cast<QLineEdit*>(window->txtPreset().hwnd());
    name->clear();
    sonelle::testing::typeText(name, QStringLiteral("新的"));
    QTest::mouseClick(button(*window, "儲 存"), Qt::LeftButton);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("新的"));
    EXPECT_TRUE(sonelle::testing::readBytes(m_presetsFile).startsWith("\xFF\xFE"));
}

}  // namespace
