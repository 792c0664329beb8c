#pragma once

#include "audio/effect_chain.h"
#include "audio/fx_dsp.h"
#include "audio/fx_params.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sonelle::audio {

// The effects attached to one stream, run in order of priority (higher first) and, at
// equal priority, in the order they were attached.
//
// Threads: add, remove, setParameters and getParameters come from the controlling
// thread (the UI); process and reset from the thread that mixes the stream. That thread
// never waits: it reads the running order through an atomic pointer and picks up new
// parameters with a try-lock (a busy lock means they are taken one block later). The
// controlling thread builds each new order itself and frees the old one only once the
// mixing thread is out of it.
class FxChain final : public EffectChain {
public:
    FxChain();
    ~FxChain() override;

    // Returns a chain-local id (> 0), or 0 for an unknown type.
    int add(FxType type, int priority);
    bool remove(int id);
    bool contains(int id) const;
    std::optional<FxType> typeOf(int id) const;
    // The equalizer takes one band per call (PeakEqParams::lBand); the others one record.
    // False when the id is unknown or the record is of another effect's kind.
    bool setParameters(int id, const FxParams& params);
    // Fills `params` with the record as set (for the equalizer, the band named by
    // params.lBand). False for an unknown id or an equalizer band never set.
    bool getParameters(int id, FxParams& params) const;

    void process(float* stereo, long frames) override;
    void reset() override;

private:
    struct Effect;
    struct Order {
        std::vector<Effect*> effects;  // running order
    };

    void publish();  // controlling thread: new running order from m_effects

    // Controlling thread only.
    std::vector<std::unique_ptr<Effect>> m_effects;
    int m_nextId = 1;

    // Shared with the mixing thread.
    std::atomic<Order*> m_order{nullptr};
    std::atomic<bool> m_processing{false};
    std::atomic<std::uint64_t> m_passes{0};
    std::atomic<bool> m_resetPending{false};
};

}  // namespace sonelle::audio
