// The show's one table of keys, for the desktop and the page: what each key press does.
#include "shell/shell.h"

constexpr uint16_t kChordModifiers = kModCtrl | kModAlt | kModMeta;  // held, they make a key a chord

// The first rule that matches a key press gives its action.
const KeyRule kKeyRules[] = {
    // Full screen <-> window, in place: the song and the picture go on.
    {kKeyReturn, kChordModifiers, kModAlt, KeyAction::toggleFullScreen},  // Alt+Enter
    {kKeyF11, kChordModifiers, 0, KeyAction::toggleFullScreen},
    {'f', kChordModifiers, 0, KeyAction::toggleFullScreen},  // the page's key since its first day
    // Keys of the system, alone or held with others: the show takes no notice.
    {kKeyShift, 0, 0, KeyAction::ignore},
    {kKeyCtrl, 0, 0, KeyAction::ignore},
    {kKeyAlt, 0, 0, KeyAction::ignore},
    {kKeyMeta, 0, 0, KeyAction::ignore},
    {kKeyLock, 0, 0, KeyAction::ignore},
    {kKeyPrint, 0, 0, KeyAction::ignore},
    {kKeySystem, 0, 0, KeyAction::ignore},
    {kKeyVolumeUp, 0, 0, KeyAction::ignore},
    {kKeyVolumeDown, 0, 0, KeyAction::ignore},
    {kKeyMute, 0, 0, KeyAction::ignore},
    {kKeyMediaPlay, 0, 0, KeyAction::ignore},
    {kKeyMediaStop, 0, 0, KeyAction::ignore},
    {kKeyMediaNext, 0, 0, KeyAction::ignore},
    {kKeyMediaPrevious, 0, 0, KeyAction::ignore},
    {kKeyMediaOther, 0, 0, KeyAction::ignore},
    // Keys that a mode of the show gives a meaning come here, above the chords.
    // Chords of the window manager, the desktop and the browser (Alt+Tab, Ctrl+Alt+arrows, Super+D,
    // Ctrl+T): theirs, never the show's.
    {kAnyKey, kModCtrl, kModCtrl, KeyAction::ignore},
    {kAnyKey, kModAlt, kModAlt, KeyAction::ignore},
    {kAnyKey, kModMeta, kModMeta, KeyAction::ignore},
    // Every other key ends the show, Shift or not.
    {kAnyKey, 0, 0, KeyAction::end},
};
const size_t kKeyRuleCount = sizeof kKeyRules / sizeof kKeyRules[0];

KeyAction keyAction(int32_t code, uint16_t modifiers)
{
    for (const KeyRule& rule : kKeyRules)
        if ((rule.code == kAnyKey || rule.code == code) && (modifiers & rule.modifierMask) == rule.modifiers)
            return rule.action;
    return KeyAction::end;
}
