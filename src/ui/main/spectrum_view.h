#pragma once

#include "ui/main/spectrum_levels.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

namespace sonelle::audio {
class Library;
using Handle = std::uint32_t;
}  // namespace sonelle::audio

namespace sonelle {

// The spectrum display at the right end of the status line: 32 striped black bars with a
// falling peak mark each, on the window's face colour, drawn from SpectrumLevels.
//
// Window thread only. The owner's visualisation timer calls tick() while playing (and only
// while the main window is shown and not minimised); pause simply stops calling, so the
// last picture stays; stop calls clear().
class SpectrumView : public QWidget {
    Q_OBJECT
public:
    // Fills `fft1024` with the 1024 transform magnitudes of the sound being heard and returns
    // true; returns false (the buffer is then ignored) when there is no active channel or it
    // gave nothing.
    using Fetch = std::function<bool(float* fft1024)>;
    static constexpr int kFftValues = 1024;  // magnitudes of a 2048-point transform

    explicit SpectrumView(Fetch fetch, QWidget* parent = nullptr);

    // A Fetch over a library channel: active (playing or paused) and given a 2048-point
    // transform. `channel` is asked on every tick, so it may follow the playing stream;
    // 0 means none. The library must outlive the returned function.
    static Fetch fromChannel(const audio::Library& library, std::function<audio::Handle()> channel);

    // One picture: fetch, then levels and bars recomputed and a repaint scheduled. When the
    // fetch fails nothing changes and the last picture stays.
    void tick();

    // Empties the picture and forgets the levels and peaks.
    void clear();

    // The bars of the picture on screen; meaningful while hasPicture().
    const std::array<SpectrumLevels::Bar, SpectrumLevels::kBars>& bars() const { return m_bars; }
    bool hasPicture() const { return m_hasPicture; }
    const SpectrumLevels& levels() const { return m_levels; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fetch m_fetch;
    SpectrumLevels m_levels;
    std::array<float, kFftValues> m_fft{};  // the transform buffer, kept between ticks
    std::array<SpectrumLevels::Bar, SpectrumLevels::kBars> m_bars{};
    bool m_hasPicture = false;
};

}  // namespace sonelle
