// Forwarders for SDL (see lazy_link.h): the library and the sound-server clients it
// pulls in are mapped only when the SDL output is opened.

#include "audio/lazy_link.h"

#include <SDL.h>

SONELLE_LAZY_LIBRARY(sdlLibrary, "libSDL2-2.0.so.0")

extern "C" {

SONELLE_LAZY_FUNCTION(sdlLibrary, SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
SONELLE_LAZY_FUNCTION(sdlLibrary, int, SDL_InitSubSystem, (Uint32 flags), (flags))
SONELLE_LAZY_FUNCTION(sdlLibrary, void, SDL_QuitSubSystem, (Uint32 flags), (flags))
SONELLE_LAZY_FUNCTION(sdlLibrary, SDL_AudioDeviceID, SDL_OpenAudioDevice,
                      (const char* device, int capture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                       int changes),
                      (device, capture, desired, obtained, changes))
SONELLE_LAZY_FUNCTION(sdlLibrary, SDL_AudioStatus, SDL_GetAudioDeviceStatus, (SDL_AudioDeviceID device), (device))
SONELLE_LAZY_FUNCTION(sdlLibrary, void, SDL_PauseAudioDevice, (SDL_AudioDeviceID device, int pause), (device, pause))
SONELLE_LAZY_FUNCTION(sdlLibrary, void, SDL_CloseAudioDevice, (SDL_AudioDeviceID device), (device))

}  // extern "C"
