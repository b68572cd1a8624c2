// SDL's key codes and modifiers turned into the show's: what the key table reads on the desktop.
#include "platform/sdl/keys.h"

#include "platform/window.h"

// Translates one SDL key press into the show's numbers, as two pure functions without shared
// state. The event pump calls both for each SDL_KEYDOWN and puts the results side by side in one
// InputEvent, so a letter typed with Shift arrives as the plain key plus a modifier bit. Each KMOD
// mask covers the left and right key, so the side is lost; Caps Lock and Num Lock set no bit.
uint16_t sdlModifiers(Uint16 mod)
{
    return static_cast<uint16_t>(((mod & KMOD_SHIFT) != 0 ? kModShift : 0) | ((mod & KMOD_CTRL) != 0 ? kModCtrl : 0) |
                                 ((mod & KMOD_ALT) != 0 ? kModAlt : 0) | ((mod & KMOD_GUI) != 0 ? kModMeta : 0));
}

// Printable keys are their characters already; the keypad's plus, minus and Enter are the main keys'.
int32_t sdlKeyCode(SDL_Keycode key)
{
    // SDL numbers F1 to F12 without a gap, so the offset carries over: F5 gives kKeyF1 + 4. The
    // show's codes must stay consecutive too. F13 and above lie elsewhere in SDL's numbering and
    // end as kKeyOther.
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return kKeyF1 + (key - SDLK_F1);
    // Keys without a character carry SDL's scancode bit (1 << 30), far above 127; one without a
    // case here falls through to kKeyOther, as the keypad digits do.
    switch (key) {
    case SDLK_LEFT:
        return kKeyLeft;
    case SDLK_RIGHT:
        return kKeyRight;
    case SDLK_UP:
        return kKeyUp;
    case SDLK_DOWN:
        return kKeyDown;
    case SDLK_PAGEUP:
        return kKeyPageUp;
    case SDLK_PAGEDOWN:
        return kKeyPageDown;
    case SDLK_HOME:
        return kKeyHome;
    case SDLK_END:
        return kKeyEnd;
    case SDLK_KP_PLUS:
        return '+';
    case SDLK_KP_MINUS:
        return '-';
    case SDLK_KP_ENTER:
        return kKeyReturn;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return kKeyShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return kKeyCtrl;
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_MODE:  // AltGr on some layouts
        return kKeyAlt;
    case SDLK_LGUI:
    case SDLK_RGUI:
        return kKeyMeta;
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
        return kKeyLock;
    case SDLK_PRINTSCREEN:
    case SDLK_SYSREQ:
        return kKeyPrint;
    case SDLK_VOLUMEUP:
        return kKeyVolumeUp;
    case SDLK_VOLUMEDOWN:
        return kKeyVolumeDown;
    case SDLK_MUTE:
    case SDLK_AUDIOMUTE:
        return kKeyMute;
    case SDLK_AUDIOPLAY:
        return kKeyMediaPlay;
    case SDLK_AUDIOSTOP:
        return kKeyMediaStop;
    case SDLK_AUDIONEXT:
        return kKeyMediaNext;
    case SDLK_AUDIOPREV:
        return kKeyMediaPrevious;
    case SDLK_AUDIOREWIND:
    case SDLK_AUDIOFASTFORWARD:
    case SDLK_EJECT:
    case SDLK_MEDIASELECT:
        return kKeyMediaOther;
    case SDLK_BRIGHTNESSUP:
    case SDLK_BRIGHTNESSDOWN:
    case SDLK_DISPLAYSWITCH:
    case SDLK_KBDILLUMTOGGLE:
    case SDLK_KBDILLUMUP:
    case SDLK_KBDILLUMDOWN:
    case SDLK_SLEEP:
    case SDLK_POWER:
    case SDLK_CALCULATOR:
    case SDLK_COMPUTER:
    case SDLK_MAIL:
    case SDLK_WWW:
    case SDLK_APP1:
    case SDLK_APP2:
        return kKeySystem;
    default:
        break;
    }
    // 'a' (97), Escape (27) and Delete (127) pass unchanged; SDLK_UNKNOWN (0) and a Latin-1 key
    // such as 233 become kKeyOther.
    return key > 0 && key < 128 ? key : kKeyOther;
}
