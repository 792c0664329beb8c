/*
 * Runs an ordered list of effects over stereo audio while another thread edits that list. The
 * controlling thread owns the effects in m_effects and, after each add or remove, publishes a new
 * Order of plain pointers that process picks up at the start of a pass. Parameter changes travel
 * separately, through per-effect slots that the mixing thread empties without ever waiting for the
 * lock. A reset is just a flag that the next pass consumes.
 */
#include "audio/fx_chain.h"

#include <algorithm>
#include <thread>

namespace sonelle::audio {

struct FxChain::Effect {
    int id = 0;
    FxType type = FxType::PeakEq;
    int priority = 0;
    std::unique_ptr<FxDsp> dsp;

    // What getParameters answers; controlling thread only.
    std::vector<std::optional<FxParams>> current;

    // Records waiting for the mixing thread, one slot a band (slot 0 for the room
    // effects). Guarded by `lock`; `dirty` says which slots hold something new.
    std::mutex lock;
    std::vector<FxParams> pending;
    std::vector<bool> dirty;
    std::atomic<bool> anyDirty{false};
};

FxChain::FxChain()
{
    m_order.store(new Order);
}

// Nothing here waits for a running pass, so process must have stopped for good before destruction.
FxChain::~FxChain()
{
    delete m_order.exchange(nullptr);
}

// Returns the new id, or 0 when makeFxDsp yields no processor.
int FxChain::add(FxType type, int priority)
{
    std::unique_ptr<FxDsp> dsp = makeFxDsp(type);
    if (!dsp)
        return 0;
    auto effect = std::make_unique<Effect>();
    effect->id = m_nextId++;
    effect->type = type;
    effect->priority = priority;
    effect->dsp = std::move(dsp);
    // Each equaliser band needs its own slot so that changes to different bands don't overwrite
    // one another.
    const std::size_t slots = type == FxType::PeakEq ? kMaxEqBands : 1;
    effect->current.resize(slots);
    effect->pending.resize(slots);
    effect->dirty.assign(slots, false);
    if (type != FxType::PeakEq) {
        // A fresh room effect starts with its defaults, which are what it reports.
        switch (type) {
        case FxType::Reverb: effect->current[0] = ReverbParams{}; break;
        case FxType::Echo: effect->current[0] = EchoParams{}; break;
        case FxType::Chorus: effect->current[0] = ChorusParams{}; break;
        case FxType::PeakEq: break;
        }
        // Applied directly, without the lock, because the mixing thread cannot see the effect
        // until publish.
        effect->dsp->apply(*effect->current[0]);
    }
    const int id = effect->id;
    // Stable: equal priorities keep the order of attaching.
    auto at = std::upper_bound(m_effects.begin(), m_effects.end(), priority,
                               [](int p, const std::unique_ptr<Effect>& e) { return p > e->priority; });
    m_effects.insert(at, std::move(effect));
    publish();
    return id;
}

bool FxChain::remove(int id)
{
    auto it = std::find_if(m_effects.begin(), m_effects.end(), [id](const auto& e) { return e->id == id; });
    if (it == m_effects.end())
        return false;
    // Keeps the effect alive past the erase, since the published order still points to it until
    // publish returns.
    std::unique_ptr<Effect> removed = std::move(*it);
    m_effects.erase(it);
    publish();  // returns once the mixing thread no longer runs the removed effect
    return true;
}

bool FxChain::contains(int id) const
{
    return typeOf(id).has_value();
}

std::optional<FxType> FxChain::typeOf(int id) const
{
    for (const auto& effect : m_effects) {
        if (effect->id == id)
            return effect->type;
    }
    return std::nullopt;
}

// Returns false for an unknown id, a record of the wrong type or a band out of range. Two changes
// to one slot before the next pass leave only the later one.
bool FxChain::setParameters(int id, const FxParams& params)
{
    for (const auto& effect : m_effects) {
        if (effect->id != id)
            continue;
        std::size_t slot = 0;
        switch (effect->type) {
        case FxType::PeakEq: {
            const auto* eq = std::get_if<PeakEqParams>(&params);
            if (!eq || eq->lBand < 0 || eq->lBand >= kMaxEqBands)
                return false;
            slot = std::size_t(eq->lBand);
            break;
        }
        case FxType::Reverb: if (!std::holds_alternative<ReverbParams>(params)) return false; break;
        case FxType::Echo: if (!std::holds_alternative<EchoParams>(params)) return false; break;
        case FxType::Chorus: if (!std::holds_alternative<ChorusParams>(params)) return false; break;
        }
        effect->current[slot] = params;
        const std::lock_guard guard(effect->lock);
        effect->pending[slot] = params;
        effect->dirty[slot] = true;
        effect->anyDirty.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

// For an equaliser, params is also input: its lBand picks the band to read. A band never set
// returns false and leaves params untouched.
bool FxChain::getParameters(int id, FxParams& params) const
{
    for (const auto& effect : m_effects) {
        if (effect->id != id)
            continue;
        std::size_t slot = 0;
        if (effect->type == FxType::PeakEq) {
            const auto* eq = std::get_if<PeakEqParams>(&params);
            if (!eq || eq->lBand < 0 || eq->lBand >= kMaxEqBands)
                return false;
            slot = std::size_t(eq->lBand);
        }
        if (!effect->current[slot])
            return false;
        params = *effect->current[slot];
        return true;
    }
    return false;
}

void FxChain::publish()
{
    auto* order = new Order;
    for (const auto& effect : m_effects)
        order->effects.push_back(effect.get());
    Order* old = m_order.exchange(order);
    // Wait until the mixing thread has left any pass that may still use the old order.
    if (m_processing.load()) {
        const std::uint64_t pass = m_passes.load();
        while (m_processing.load() && m_passes.load() == pass)
            std::this_thread::yield();
    }
    delete old;
}

void FxChain::process(float* stereo, long frames)
{
    // Must come before the order is loaded; otherwise publish could see no pass running and delete
    // the order about to be used.
    m_processing.store(true);
    const Order* order = m_order.load();
    // Taken once for the whole pass, so every effect in this order is reset together.
    const bool resetNow = m_resetPending.exchange(false);
    for (Effect* effect : order->effects) {
        if (effect->anyDirty.load(std::memory_order_acquire)) {
            // If the controlling thread holds the lock, the pass goes on with the old settings;
            // anyDirty stays set, so the next pass tries again.
            std::unique_lock guard(effect->lock, std::try_to_lock);
            if (guard) {
                for (std::size_t slot = 0; slot < effect->dirty.size(); ++slot) {
                    if (effect->dirty[slot]) {
                        effect->dsp->apply(effect->pending[slot]);
                        effect->dirty[slot] = false;
                    }
                }
                // Cleared while still holding the lock, so a change made just afterwards sets it
                // again and is not lost.
                effect->anyDirty.store(false, std::memory_order_relaxed);
            }
        }
        if (resetNow)
            effect->dsp->reset();
        effect->dsp->process(stereo, frames);
    }
    m_passes.fetch_add(1);
    m_processing.store(false);
}

void FxChain::reset()
{
    m_resetPending.store(true);
}

}  // namespace sonelle::audio
