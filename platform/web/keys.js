// The page's key presses as the show's key codes and modifier bits (platform/window.h), read by the show's table of keys.
// Put before the program's own script (--pre-js), where `Module` is the program's instance.
Module['quellKeyOf'] = (function () {
    var kModShift = 1, kModCtrl = 2, kModAlt = 4, kModMeta = 8;
    var kKeyF1 = 272, kKeyOther = 511;
    // A named key by the browser's name for it (KeyboardEvent.key).
    var named = {
        Backspace: 8, Tab: 9, Enter: 13, Escape: 27, ' ': 32,
        ArrowLeft: 256, ArrowRight: 257, ArrowUp: 258, ArrowDown: 259,
        PageUp: 260, PageDown: 261, Home: 262, End: 263,
        Shift: 264, Control: 265, Alt: 266, AltGraph: 266, Meta: 267, OS: 267, Super: 267, Hyper: 267,
        CapsLock: 268, NumLock: 268, ScrollLock: 268,
        PrintScreen: 269,
        BrightnessUp: 270, BrightnessDown: 270, Power: 270, Sleep: 270, WakeUp: 270, StandBy: 270,
        LaunchApplication1: 270, LaunchApplication2: 270, LaunchMail: 270, LaunchWebBrowser: 270,
        AudioVolumeUp: 288, AudioVolumeDown: 289, AudioVolumeMute: 290,
        MediaPlayPause: 291, MediaPlay: 291, MediaPause: 291, MediaStop: 292,
        MediaTrackNext: 293, MediaTrackPrevious: 294,
        MediaRewind: 295, MediaFastForward: 295, Eject: 295,
    };
    return function (event) {
        var key = event.key;
        var code = named[key];
        if (code === undefined) {
            var f = /^F([1-9]|1[0-2])$/.exec(key);
            if (f) {
                code = kKeyF1 + parseInt(f[1], 10) - 1;
            } else if (key.length === 1 && key.charCodeAt(0) < 128) {
                // A printable key is its character, a letter in lower case.
                code = key.toLowerCase().charCodeAt(0);
            } else {
                code = kKeyOther;
            }
        }
        var modifiers = (event.shiftKey ? kModShift : 0) | (event.ctrlKey ? kModCtrl : 0) |
                        (event.altKey ? kModAlt : 0) | (event.metaKey ? kModMeta : 0);
        return { code: code, modifiers: modifiers };
    };
})();
