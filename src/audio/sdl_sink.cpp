#include "audio/sdl_sink.h"

#include "audio/library.h"

#include <SDL.h>

namespace sonelle::audio {

SdlSink::~SdlSink()
{
    stop();
}

void SdlSink::callback(void* self, std::uint8_t* stream, int bytes)
{
    auto* sink = static_cast<SdlSink*>(self);
    sink->m_pull(reinterpret_cast<float*>(stream), bytes / long(sizeof(float) * kOutputChannels));
}

bool SdlSink::start(Pull pull)
{
    stop();
    SDL_SetHint(SDL_HINT_APP_NAME, "Sonelle");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Sonelle");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "music");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    m_subsystem = true;
    m_pull = std::move(pull);
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = kOutputChannels;
    want.samples = 1024;
    want.callback = &SdlSink::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
        stop();
        return false;
    }
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void SdlSink::stop()
{
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device);  // waits for the callback to return
        m_device = 0;
    }
    if (m_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }
}

}  // namespace sonelle::audio
