// The show's keys on the desktop: each case of keys.txt through SDL's translation and the key table.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sdl/keys.h"
#include "shell/shell.h"

namespace {

// One line of keys.txt.
struct KeyCase {
    std::string what, sdlName, held, code, action;
};

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<KeyCase> readCases()
{
    std::ifstream file(QUELL_SOURCE_DIR "/tests/keys/keys.txt");
    std::vector<KeyCase> cases;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream columns(line);
        for (std::string field; std::getline(columns, field, '|');)
            fields.push_back(trimmed(field));
        if (fields.size() == 6)
            cases.push_back(KeyCase{fields[0], fields[1], fields[3], fields[4], fields[5]});
        else
            ADD_FAILURE() << "keys.txt: a line without six fields: " << line;
    }
    return cases;
}

// The key codes the cases name, as platform/window.h gives them; 'c' is the character c.
int32_t codeNamed(const std::string& name)
{
    static const std::map<std::string, int32_t> codes = {
        {"kKeyTab", kKeyTab},
        {"kKeyReturn", kKeyReturn},
        {"kKeyEscape", kKeyEscape},
        {"kKeySpace", kKeySpace},
        {"kKeyLeft", kKeyLeft},
        {"kKeyRight", kKeyRight},
        {"kKeyShift", kKeyShift},
        {"kKeyCtrl", kKeyCtrl},
        {"kKeyAlt", kKeyAlt},
        {"kKeyMeta", kKeyMeta},
        {"kKeyLock", kKeyLock},
        {"kKeyPrint", kKeyPrint},
        {"kKeySystem", kKeySystem},
        {"kKeyF1", kKeyF1},
        {"kKeyF11", kKeyF11},
        {"kKeyVolumeUp", kKeyVolumeUp},
        {"kKeyVolumeDown", kKeyVolumeDown},
        {"kKeyMute", kKeyMute},
        {"kKeyMediaPlay", kKeyMediaPlay},
        {"kKeyMediaStop", kKeyMediaStop},
        {"kKeyMediaNext", kKeyMediaNext},
        {"kKeyMediaPrevious", kKeyMediaPrevious},
        {"kKeyOther", kKeyOther},
    };
    if (name.size() == 3 && name[0] == '\'' && name[2] == '\'')
        return name[1];
    const auto found = codes.find(name);
    EXPECT_NE(found, codes.end()) << "keys.txt names an unknown key code " << name;
    return found != codes.end() ? found->second : kKeyOther;
}

// SDL's modifier state while the held keys of a case are down (the left ones).
Uint16 sdlHeld(const std::string& held)
{
    Uint16 mod = KMOD_NONE;
    if (held.find("shift") != std::string::npos)
        mod |= KMOD_LSHIFT;
    if (held.find("ctrl") != std::string::npos)
        mod |= KMOD_LCTRL;
    if (held.find("alt") != std::string::npos)
        mod |= KMOD_LALT;
    if (held.find("meta") != std::string::npos)
        mod |= KMOD_LGUI;
    return mod;
}

const char* actionName(KeyAction action)
{
    switch (action) {
    case KeyAction::ignore:
        return "ignore";
    case KeyAction::end:
        return "end";
    case KeyAction::toggleFullScreen:
        return "toggleFullScreen";
    }
    return "?";
}

TEST(KeyTable, DesktopKeysThroughSdlTranslation)
{
    // SDL's key names are looked up in its keyboard's map, which its video sets up.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const std::vector<KeyCase> cases = readCases();
    ASSERT_GE(cases.size(), 20u);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SDL_Keycode key = SDL_GetKeyFromName(c.sdlName.c_str());
        ASSERT_NE(key, SDLK_UNKNOWN) << "SDL has no key named " << c.sdlName;
        const int32_t code = sdlKeyCode(key);
        EXPECT_EQ(code, codeNamed(c.code));
        EXPECT_STREQ(actionName(keyAction(code, sdlModifiers(sdlHeld(c.held)))), c.action.c_str());
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Either Shift, Ctrl, Alt or GUI key of SDL sets the same bit, so the right-hand keys chord alike.
TEST(KeyTable, RightHandModifiersAreTheLeftOnes)
{
    EXPECT_EQ(sdlModifiers(KMOD_RSHIFT), kModShift);
    EXPECT_EQ(sdlModifiers(KMOD_RCTRL | KMOD_RALT), kModCtrl | kModAlt);
    EXPECT_EQ(sdlModifiers(KMOD_RGUI | KMOD_NUM | KMOD_CAPS), kModMeta);
}

}  // namespace
