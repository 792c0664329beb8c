// The effect calls of audio::Library: each tempo stream gets an FxChain the first time
// an effect is attached to it.

#include "audio/fx_chain.h"
#include "audio/library.h"

namespace sonelle::audio {

Handle Library::channelSetFx(Handle stream, FxType type, int priority)
{
    if (!tempo(stream))
        return 0;
    // The first call inserts a null slot. Map references survive other insertions, so assigning
    // through this one stores the chain.
    std::shared_ptr<FxChain>& chain = m_fxChains[stream];
    if (!chain) {
        chain = std::make_shared<FxChain>();
        channelSetEffectChain(stream, chain);
    }
    const int id = chain->add(type, priority);
    if (id == 0)
        return 0;
    // An unsigned counter wraps to 0, which means failure, so numbering skips it.
    if (m_nextHandle == 0)
        m_nextHandle = 1;
    const Handle fx = m_nextHandle++;
    m_effects[fx] = {stream, id};
    return fx;
}

// Goes from effect handle to stream to chain, then checks that the chain still holds the id: an
// m_effects entry alone does not make a handle valid. *id is written only on success.
FxChain* Library::chainOf(Handle fx, int* id) const
{
    const auto ref = m_effects.find(fx);
    if (ref == m_effects.end())
        return nullptr;
    const auto chain = m_fxChains.find(ref->second.stream);
    if (chain == m_fxChains.end() || !chain->second->contains(ref->second.id))
        return nullptr;
    *id = ref->second.id;
    return chain->second.get();
}

bool Library::channelRemoveFx(Handle stream, Handle fx)
{
    int id = 0;
    FxChain* chain = chainOf(fx, &id);
    // A non-null chain proves fx is in m_effects, so at() cannot throw. Another stream's effect is
    // refused and stays attached.
    if (!chain || m_effects.at(fx).stream != stream)
        return false;
    chain->remove(id);
    m_effects.erase(fx);
    return true;
}

bool Library::fxSetParameters(Handle fx, const FxParams& params)
{
    int id = 0;
    FxChain* chain = chainOf(fx, &id);
    return chain && chain->setParameters(id, params);
}

bool Library::fxGetParameters(Handle fx, FxParams& params) const
{
    int id = 0;
    const FxChain* chain = chainOf(fx, &id);
    return chain && chain->getParameters(id, params);
}

}  // namespace sonelle::audio
