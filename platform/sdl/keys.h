// SDL's key codes and modifiers as the show's (platform/window.h); for the event pump and its tests.
#pragma once
#include <SDL_keyboard.h>

#include <cstdint>

int32_t sdlKeyCode(SDL_Keycode key);  // the show's code of SDL's key; kKeyOther for a key it has no code for
uint16_t sdlModifiers(Uint16 mod);    // the kMod bits of SDL's modifier state
