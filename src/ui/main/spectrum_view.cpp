/*
 * Pulls transform magnitudes and draws them as bars. tick() fetches into m_fft, updates the
 * levels, then stores the laid-out bars; paintEvent() only draws those, so an extra repaint never
 * makes the peaks fall faster.
 */
#include "ui/main/spectrum_view.h"
#include "ui/main/accessible_role.h"
#include "audio/library.h"

#include <QPainter>

namespace sonelle {

// A fetch writes into m_fft, which has kFftValues places, so both sizes must agree.
static_assert(SpectrumView::kFftValues == audio::kFftBins);

SpectrumView::SpectrumView(Fetch fetch, QWidget* parent)
    : QWidget(parent), m_fetch(std::move(fetch))
{
    installAccessibleRole<SpectrumView, QAccessible::Animation>();
    setAccessibleName(QStringLiteral("頻譜"));
    // Every pixel is painted each time.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

SpectrumView::Fetch SpectrumView::fromChannel(const audio::Library& library,
                                              std::function<audio::Handle()> channel)
{
    return [&library, channel = std::move(channel)](float* fft1024) {
        const audio::Handle stream = channel ? channel() : 0;
        // Only a stopped channel is refused here; a paused one is still read.
        if (stream == 0 || library.channelIsActive(stream) == audio::Activity::Stopped)
            return false;
        // Anything but a full set of values counts as a failed fetch.
        return library.channelGetData(stream, fft1024, audio::kDataFft2048) == audio::kFftBins;
    };
}

void SpectrumView::tick()
{
    if (!m_fetch || !m_fetch(m_fft.data()))
        return;
    m_levels.update(m_fft.data(), static_cast<int>(m_fft.size()), height());
    m_levels.bars(width(), height(), m_bars);
    m_hasPicture = true;
    update();
}

void SpectrumView::clear()
{
    m_levels.clear();
    m_hasPicture = false;
    update();
}

void SpectrumView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (!m_hasPicture)
        return;
    const int surfaceHeight = height();
    // With a surface height of 18 and a bar height of 5, stripes go to y 18, 16 and 14; the first
    // is clipped, so two show.
    for (const SpectrumLevels::Bar& bar : m_bars) {
        if (bar.width <= 0)
            continue;
        // Stripes with one-pixel gaps from the bottom edge up; the first is at the
        // surface height itself, one row below the last visible one.
        for (int y = surfaceHeight; y >= surfaceHeight - bar.height; y -= 2)
            painter.fillRect(bar.x, y, bar.width, 1, Qt::black);
        painter.fillRect(bar.x, bar.peakY, bar.width, 1, Qt::black);
    }
}

}  // namespace sonelle
