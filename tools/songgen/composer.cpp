// The composer of "question.xm": the arrangement order by order, its chords, melodies and grooves.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "songgen.h"
#include "timeline/keys.h"

namespace {

// ---- Channels ----
enum Channel : int {
    chKick,   // kick and the low booms
    chSnare,  // clap, snare and snare fills
    chHat,    // closed and open hat: one channel, so a closed hat chokes the open one
    chPerc,   // shaker and toms
    chCrash,  // crash and the break's reverse crash
    chFx,     // riser and reverse crash
    chBass,   // bass
    chPad0,   // four chord voices, lowest first: pad, strings or stabs
    chPad1,
    chPad2,
    chPad3,
    chLead,    // lead melody
    chEcho,    // the lead three rows later, softer, to the left
    chArp,     // pluck arpeggio
    chBell,    // bell melody
    chHarmony  // a chord tone under the lead, to the right
};
static_assert(chHarmony + 1 == kSongChannels, "every channel has a role");
constexpr int kPadVoices = 4;  // chord voices
constexpr int kEchoRows = 4;   // delay of the echo: a beat, so that it restates the melody on the pulse

// Volumes (0..64) of each part before kMixGain; every sample peaks at the same level, and a
// channel at 64 reaches about -15 dBFS in libopenmpt, so the mix is made of many such channels.
constexpr int kVolKick = 52;  // in the groove, under the hits' full-volume boom
constexpr int kVolBoom = 64;  // the kick a fifth down: the impacts
constexpr int kVolClap = 60;
constexpr int kVolSnare = 60;
constexpr int kVolHat = 52;  // closed hat
constexpr int kVolOpenHat = 40;
constexpr int kVolShaker = 64;
constexpr int kVolTom = 64;
constexpr int kVolCrash = 64;
constexpr int kVolReverse = 56;
constexpr int kVolRiser = 48;
constexpr int kVolBass = 56;
constexpr int kVolPad = 38;      // per voice
constexpr int kVolStrings = 42;  // per voice
constexpr int kVolStab = 34;     // per voice
constexpr int kVolLead = 42;
constexpr int kVolEcho = 42;  // as loud as the lead: the echo answers it from the left
constexpr int kVolHarmony = 32;
constexpr int kVolArp = 34;
constexpr int kVolBell = 50;

constexpr int kNoteKick = kXmNoteC4;           // kick at its own pitch
constexpr int kNoteBoom = kXmNoteC4 - 7;       // F-3: the kick slowed into a long low boom
constexpr int kNoteShaker = kXmNoteC4 + 7;     // closed hat raised a fifth: a shaker
constexpr int kNoteRiserBar = kXmNoteC4 + 12;  // the riser at double speed lasts 16 rows

constexpr int kPanLeft = 0x38;         // 8xx panning of the echo and the left chord voice
constexpr int kPanRight = 0xC8;        // 8xx panning of the harmony and the right chord voice
constexpr int kPanShaker = 0x48;       // 8xx panning of the shaker, left against the hats' right
constexpr int kPanArpLeft = 0x50;      // 8xx panning of the arpeggio in the first eighth of each beat ...
constexpr int kPanArpRight = 0xB0;     // ... and in the second: it swings from side to side
constexpr int kEffectPanning = 0x08;   // 8xx: set panning
constexpr int kEffectExtended = 0x0E;  // Exy: extended commands
constexpr int kRetrigger3 = 0x93;      // E93: retrigger the note every 3 ticks (two hits a row)
constexpr int kNoteDelay1 = 0xD1;      // ED1: start the note one tick (19.5 ms) into the row
constexpr int kNoteCut3 = 0xC3;        // EC3: the volume to 0 three ticks into the row, the sample playing on

[[noreturn]] void composeError(const std::string& what)
{
    std::fprintf(stderr, "quell-songgen: %s\n", what.c_str());
    std::exit(1);
}

// The whole mix against the player's ceiling: the loudest hits of the climax stay near -2 dBFS.
constexpr double kMixGain = 0.9;

// A part's volume 0..64 scaled by kMixGain, as a volume column value.
uint8_t volumeColumn(int v) { return uint8_t(0x10 + std::clamp(int(std::lround(v * kMixGain)), 0, 64)); }

// ---- Notes, chords and melodies ----

// A note name such as "A4" or "G#5" as an XM note value (C-0 = 1).
int parseNote(const std::string& name)
{
    static const int letters[7] = {9, 11, 0, 2, 4, 5, 7};  // semitones of A..G above C
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        composeError("bad note name " + name);
    int semitone = letters[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    }
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '7')
        composeError("bad note octave " + name);
    return 1 + 12 * (name[i] - '0') + semitone;
}

struct Chord {
    int root;                // pitch class 0..11 (C = 0) before transposition
    std::vector<int> tones;  // semitones above the root
};

// A chord name: a root letter, then "" (major), "m" (minor) or "madd9" (minor, added ninth).
Chord parseChord(const std::string& name)
{
    static const int letters[7] = {9, 11, 0, 2, 4, 5, 7};  // semitones of A..G above C
    if (name.empty() || name[0] < 'A' || name[0] > 'G')
        composeError("bad chord " + name);
    Chord c;
    c.root = letters[name[0] - 'A'];
    const std::string q = name.substr(1);
    if (q.empty())
        c.tones = {0, 4, 7};
    else if (q == "m")
        c.tones = {0, 3, 7};
    else if (q == "madd9")
        c.tones = {0, 3, 7, 2};
    else
        composeError("bad chord quality " + name);
    return c;
}

// Four chords, one a bar, written in A minor.
std::vector<Chord> parseProgression(const char* text)
{
    std::vector<Chord> out;
    std::string word;
    for (const char* p = text;; ++p) {
        if (*p == ' ' || *p == 0) {
            if (!word.empty())
                out.push_back(parseChord(word));
            word.clear();
            if (*p == 0)
                break;
        } else {
            word += *p;
        }
    }
    if (out.size() != 4)
        composeError(std::string("a progression needs four chords: ") + text);
    return out;
}

struct MelodyNote {
    int row;   // first row
    int note;  // XM note value; 0 for a rest
};

// A melody text: "note:rows" tokens, "-:rows" for a rest, filling exactly `rows` rows.
std::vector<MelodyNote> parseMelody(const char* text, int rows)
{
    std::vector<MelodyNote> out;
    int row = 0;
    const char* p = text;
    while (*p) {
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        const char* colon = std::strchr(p, ':');
        if (!colon)
            composeError(std::string("melody token without a length: ") + p);
        const std::string name(p, colon);
        char* end = nullptr;
        const long length = std::strtol(colon + 1, &end, 10);
        if (length <= 0)
            composeError(std::string("bad melody length in ") + text);
        out.push_back({row, name == "-" ? 0 : parseNote(name)});
        row += int(length);
        p = end;
    }
    if (row != rows)
        composeError(std::string("melody does not fill its pattern: ") + text);
    return out;
}

// ---- The melodies (A minor; sections in other keys transpose them) ----
// The question: rises through the tonic chord and stops on the second degree, unanswered.
constexpr const char* kQuestion = "A4:4 C5:4 E5:8 F5:4 E5:4 C5:8 G5:4 E5:4 C5:4 E5:4 D5:8 B4:8";
// The question over i VI iv V, ending on the leading note.
constexpr const char* kQuestionTwo = "A4:4 C5:4 E5:8 F5:4 A5:4 F5:8 D5:4 F5:4 A5:4 F5:4 G#5:8 E5:8";
// The question climbing in eighths and sixteenths before the climax.
constexpr const char* kQuestionBuild = "A4:2 C5:2 E5:2 A5:2 C6:4 B5:4 A5:2 F5:2 C5:2 F5:2 A5:4 C6:4 "
                                       "B5:2 G5:2 D5:2 G5:2 B5:4 D6:4 E6:4 D6:4 B5:4 G#5:4";
// The answer: the question again, turning back to the tonic the final chord brings.
constexpr const char* kAnswer = "A4:4 C5:4 E5:8 F5:4 E5:4 C5:8 G5:4 E5:4 C5:4 E5:4 D5:4 B4:4 C5:4 B4:4";
// The planes theme, first half over VI VII i i and second half over VI VII III V.
constexpr const char* kPlanesA =
    "A4:3 C5:3 F5:2 E5:4 C5:4 B4:3 D5:3 G5:2 F5:4 D5:4 E5:3 C5:3 A4:2 B4:2 C5:2 D5:2 E5:2 A5:12 -:4";
constexpr const char* kPlanesB =
    "A4:3 C5:3 F5:2 E5:4 C5:4 B4:3 D5:3 G5:2 A5:4 G5:4 E5:3 G5:3 C6:2 B5:4 G5:4 G#5:6 B5:2 E5:8";
// The greetings tune, in the relative major's colours.
constexpr const char* kGreetOne =
    "E5:4 G5:4 C6:4 B5:2 G5:2 D5:4 G5:4 B5:6 A5:2 C6:4 B5:2 A5:2 E5:8 F5:4 A5:4 C6:4 A5:4";
constexpr const char* kGreetTwo = "A5:4 G5:2 F5:2 C5:8 E5:4 G5:4 C6:8 B5:4 A5:4 G5:4 D5:4 G5:12 -:4";
// The climax anthem over i VI III VII, and its second line over iv VI VII i.
constexpr const char* kAnthemOne =
    "E5:2 A5:4 B5:2 C6:4 B5:2 A5:2 A5:2 F5:4 A5:2 C6:4 A5:4 G5:2 E5:4 G5:2 C6:4 B5:2 G5:2 D6:6 B5:2 G5:4 B5:4";
constexpr const char* kAnthemTwo =
    "F5:2 A5:4 D6:2 C6:4 A5:4 C6:2 A5:4 F5:2 A5:4 C6:4 B5:2 D6:4 B5:2 G5:4 B5:4 C6:4 B5:4 A5:8";
// Bells of the opening's second pattern: notes on the rows the logo strips appear (2, 31, 32, 62).
constexpr const char* kOpeningBells = "-:2 E6:6 C6:4 A5:4 A5:4 C6:4 F6:7 E6:1 D6:8 F6:4 A6:4 G#6:8 E6:6 B6:2";
// Bells over the credit panels.
constexpr const char* kCreditBellsOne = "E6:16 B5:16 C6:16 D6:10 B5:6";
constexpr const char* kCreditBellsTwo = "E6:16 G6:16 A6:16 G#6:16";

// ---- The arrangement ----
enum Groove : unsigned {
    gKick = 1,        // kick on every beat
    gKickBroken = 2,  // half-time kick: beat one and the and of three
    gClap = 4,        // clap on beats two and four
    gSnareBack = 8,   // snare on beat three (half time)
    gHatOff = 16,     // closed hat on the off-beats
    gHatOpen = 32,    // closed hats on the beats, open on the off-beats
    gHat8 = 64,       // soft eighth hats
    gShaker = 128,    // sixteenth shaker
    gPush = 256,      // the bar lines crossed: a kick and an open hat pushing into bars three and four
    gSoftKick = 512,  // a soft kick on every beat, under the opening
};
enum class Bass { none, offbeat, rolling };
enum class Pad { none, pad, strings };
enum class Arp { none, eighths, up, upDown, gate };
enum class Fill { none, snareBar, snareHalf, snareBeat, toms };

struct OrderPlan {
    int key;             // semitones above A minor
    const char* chords;  // one chord a bar, named in A minor
    unsigned groove;     // Groove bits
    Bass bass;
    Pad pad;
    Arp arp;
    const char* lead;  // lead melody or null
    const char* bell;  // bell melody or null
    int bellShift;     // semitones added to the bell melody
    bool harmony;      // a chord tone under every lead note
    bool crash;        // crash on row 0
    Fill fill;         // drum fill that ends the pattern
    bool riser;        // riser over the last bar
};

constexpr unsigned kBeat = gKick | gClap | gHatOff | gShaker;           // the beat as it enters
constexpr unsigned kFull = gKick | gClap | gHatOpen | gShaker | gPush;  // the full groove
constexpr unsigned kHalf = gKickBroken | gSnareBack | gHat8 | gShaker;  // the greetings' half time

// Orders 0..24 and the finale; the break (25..32) and the final chord (34) are written apart.
// Every section keeps a pulse: a shaker or hats on the sixteenths and a kick on the beats.
const OrderPlan kPlan[] = {
    {0, "Am F C G", gSoftKick | gShaker, Bass::none, Pad::pad, Arp::eighths, nullptr, kQuestion, 12, false, false,
     Fill::none, false},  // 0 logo: pads, bells, a plucked pulse over a soft kick
    {0, "Am F Dm E", gKick | gHatOff | gShaker, Bass::none, Pad::pad, Arp::up, nullptr, kOpeningBells, 0, false, false,
     Fill::none, true},  // 1 strips: + the kick, hats, the pluck in sixteenths
    {0, "Am F C G", gKick | gHatOff | gShaker, Bass::offbeat, Pad::pad, Arp::eighths, nullptr, nullptr, 0, false, false,
     Fill::none, false},  // 2 beat
    {0, "Am F C G", kBeat, Bass::offbeat, Pad::pad, Arp::up, nullptr, nullptr, 0, false, false, Fill::snareBar,
     true},  // 3 + clap
    {0, "Am F C G", kFull, Bass::rolling, Pad::pad, Arp::up, nullptr, nullptr, 0, false, false, Fill::snareBeat,
     false},  // 4 tunnel
    {0, "Am F C G", kFull, Bass::rolling, Pad::pad, Arp::upDown, nullptr, kQuestion, 12, false, false, Fill::toms,
     false},  // 5 variation
    {0, "Am Em F G", gKick | gClap | gHat8 | gShaker, Bass::offbeat, Pad::none, Arp::up, nullptr, kCreditBellsOne, 0,
     false, false, Fill::none, false},  // 6 credits
    {0, "Am Em F E", gKick | gClap | gHat8 | gShaker, Bass::offbeat, Pad::none, Arp::up, nullptr, kCreditBellsTwo, 0,
     false, false, Fill::snareBar, true},  // 7
    {0, "F G Am Am", gKick | gHatOff | gShaker, Bass::offbeat, Pad::strings, Arp::eighths, kPlanesA, nullptr, 0, false,
     false, Fill::none, false},  // 8 planes
    {0, "F G C E", kBeat, Bass::offbeat, Pad::strings, Arp::eighths, kPlanesB, nullptr, 0, false, false, Fill::none,
     false},  // 9 + clap
    {0, "F G Am Am", kBeat | gPush, Bass::offbeat, Pad::strings, Arp::up, kPlanesA, nullptr, 0, false, false,
     Fill::none, false},  // 10 + pushes, the pluck in sixteenths
    {0, "F G C E", kBeat | gPush, Bass::rolling, Pad::strings, Arp::up, kPlanesB, nullptr, 0, false, false,
     Fill::snareBeat, false},  // 11 + rolling bass
    {0, "F G Am Am", kFull, Bass::rolling, Pad::pad, Arp::up, kPlanesA, nullptr, 0, false, false, Fill::none,
     false},  // 12 + the full groove
    {0, "F G C E", kFull, Bass::rolling, Pad::pad, Arp::up, kPlanesB, nullptr, 0, false, false, Fill::none,
     false},  // 13 + echo
    {0, "F G Am Am", kFull, Bass::rolling, Pad::pad, Arp::up, kPlanesA, kPlanesA, 12, true, false, Fill::toms,
     false},  // 14 + harmony, bells
    {0, "F G C E", kFull, Bass::rolling, Pad::pad, Arp::upDown, kPlanesB, nullptr, 0, true, false, Fill::snareHalf,
     true},  // 15 build
    {0, "C G Am F", kHalf, Bass::offbeat, Pad::strings, Arp::eighths, nullptr, kGreetOne, 0, false, false, Fill::none,
     false},  // 16 greetings
    {0, "F C G G", kHalf, Bass::offbeat, Pad::strings, Arp::eighths, kGreetTwo, kGreetOne, 0, false, false,
     Fill::snareBar, true},  // 17
    {2, "Am F C G", kFull, Bass::rolling, Pad::pad, Arp::up, kQuestion, nullptr, 0, false, false, Fill::none,
     false},  // 18 B minor
    {2, "Am F Dm E", kFull, Bass::rolling, Pad::pad, Arp::gate, kQuestionTwo, kQuestionTwo, 12, true, false, Fill::none,
     false},  // 19
    {3, "Am F C G", kFull, Bass::rolling, Pad::pad, Arp::up, kQuestion, nullptr, 0, false, false, Fill::none,
     false},  // 20 C minor
    {3, "Am F G E", kFull, Bass::rolling, Pad::pad, Arp::upDown, kQuestionBuild, nullptr, 0, true, false,
     Fill::snareHalf, true},  // 21 build
    {3, "Am F C G", kFull, Bass::rolling, Pad::pad, Arp::upDown, kAnthemOne, kAnthemOne, 0, true, false,
     Fill::snareBeat, false},  // 22 climax
    {3, "Dm F G Am", kFull, Bass::rolling, Pad::pad, Arp::gate, kAnthemTwo, kAnthemTwo, 0, true, true, Fill::none,
     false},  // 23
    {3, "Am F C G", kFull, Bass::rolling, Pad::pad, Arp::upDown, kAnthemOne, kAnthemOne, 0, true, false, Fill::none,
     false},  // 24 (break at 48)
};
const OrderPlan kFinalePlan = {0,         "Am F C G", kFull, Bass::rolling, Pad::pad,   Arp::up, kAnswer,
                               kQuestion, 12,         false, false,         Fill::none, false};  // 33 finale
constexpr int kPlannedOrders = int(sizeof(kPlan) / sizeof(kPlan[0]));
static_assert(kPlannedOrders == kFirstBreakOrder, "the plan covers orders 0..24");

constexpr int kBreakRow = 48;  // row of order 24 at which the break begins

// ---- Pattern writing ----
struct Song {
    XmModule module;
    int voicing[kPadVoices] = {0, 0, 0, 0};          // notes the chord voices hold; 0 none
    int voiceInstrument[kPadVoices] = {0, 0, 0, 0};  // instrument each chord voice last played
    int barVoicing[4][kPadVoices] = {};              // the voicing of each bar of the pattern being written
    int padInstrument = 0;                           // instrument the pattern's chord voices hold; 0 none
    int padVolume = 0;                               // their volume 0..64
};

struct PatternWriter {
    XmPattern pattern;
    XmCell& at(int row, int ch) { return patternCell(pattern, kSongChannels, row, ch); }
    void note(int row, int ch, int note, int instrument, int volume)
    {
        if (row < 0 || row >= pattern.rows)
            return;
        XmCell& c = at(row, ch);
        c.note = uint8_t(note);
        c.instrument = uint8_t(instrument);
        c.volume = volumeColumn(volume);
    }
    void keyOff(int row, int ch)
    {
        if (row < 0 || row >= pattern.rows)
            return;
        XmCell& c = at(row, ch);
        c = XmCell{};
        c.note = kXmNoteOff;
    }
    void effect(int row, int ch, int effect, int param)
    {
        if (row < 0 || row >= pattern.rows)
            return;
        at(row, ch).effect = uint8_t(effect);
        at(row, ch).param = uint8_t(param);
    }
};

// Volume of a drum-line character: X accent, x normal, o medium, g ghost.
int hitLevel(char c)
{
    switch (c) {
    case 'X':
        return 64;
    case 'x':
        return 50;
    case 'o':
        return 40;
    case 'g':
        return 26;
    default:
        return 0;
    }
}

// One bar of a drum line (16 characters, '.' silent) on `ch`, scaled by `volume`; each hit
// panned by 8xx to `pan` unless it is negative.
void drumBar(PatternWriter& w, int bar, int ch, int instrument, int note, int volume, const char* line, int pan = -1)
{
    for (int r = 0; r < 16 && line[r]; ++r) {
        const int level = hitLevel(line[r]);
        if (!level)
            continue;
        w.note(bar * 16 + r, ch, note, instrument, volume * level / 64);
        if (pan >= 0)
            w.effect(bar * 16 + r, ch, kEffectPanning, pan);
    }
}

void writeGroove(PatternWriter& w, unsigned groove)
{
    for (int bar = 0; bar < 4; ++bar) {
        if (groove & gKick)
            drumBar(w, bar, chKick, instKick, kNoteKick, kVolKick, "X...x...X...x...");
        if (groove & gKickBroken)
            drumBar(w, bar, chKick, instKick, kNoteKick, kVolKick, "X.........x.....");
        if (groove & gClap)
            drumBar(w, bar, chSnare, instClap, kXmNoteC4, kVolClap, "....X.......X...");
        if (groove & gSnareBack)
            drumBar(w, bar, chSnare, instSnare, kXmNoteC4, kVolSnare, "........X.....g.");
        if (groove & gHatOff)
            drumBar(w, bar, chHat, instClosedHat, kXmNoteC4, kVolHat, "..X...x...X...x.");
        if (groove & gHat8)
            drumBar(w, bar, chHat, instClosedHat, kXmNoteC4, kVolHat, "o.x.o.x.o.x.o.X.");
        if (groove & gHatOpen) {
            drumBar(w, bar, chHat, instClosedHat, kXmNoteC4, kVolHat, "o...x...o...x...");
            drumBar(w, bar, chHat, instOpenHat, kXmNoteC4, kVolOpenHat, "..x...x...x...X.");
        }
        if (groove & gShaker)
            drumBar(w, bar, chPerc, instClosedHat, kNoteShaker, kVolShaker, "gxoxgxoxgxoxgxox", kPanShaker);
        if (groove & gSoftKick)
            drumBar(w, bar, chKick, instKick, kNoteKick, kVolKick, "g...g...g...g...");
    }
    if (groove & gPush) {
        // Into bar three: a kick on the last eighth and an open hat on the last sixteenth of bar
        // two; into bar four: a snare drag over the last beat of bar three.
        w.note(30, chKick, kNoteKick, instKick, kVolKick - 14);
        w.note(31, chHat, kXmNoteC4, instOpenHat, kVolOpenHat);
        w.note(45, chPerc, kXmNoteC4, instSnare, kVolSnare / 3);
        w.note(46, chKick, kNoteKick, instKick, kVolKick - 20);
        w.note(47, chPerc, kXmNoteC4, instSnare, kVolSnare / 2);
    }
}

void writeFill(PatternWriter& w, Fill fill)
{
    if (fill == Fill::snareBar) {
        // Sixteenths over the last bar, growing louder, the kick dropping out for the last beat.
        for (int r = 48; r < 64; ++r)
            w.note(r, chSnare, kXmNoteC4, instSnare, 14 + (r - 48) * 2);
        for (int r = 60; r < 64; ++r)
            w.at(r, chKick) = XmCell{};
    } else if (fill == Fill::snareHalf) {
        // Eighths over bar three, sixteenths over bar four growing louder, the kick out of the last beat.
        for (int r = 32; r < 48; r += 2)
            w.note(r, chSnare, kXmNoteC4, instSnare, 12 + (r - 32));
        for (int r = 48; r < 64; ++r)
            w.note(r, chSnare, kXmNoteC4, instSnare, 24 + (r - 48));
        for (int r = 60; r < 64; ++r)
            w.at(r, chKick) = XmCell{};
    } else if (fill == Fill::snareBeat) {
        // A pickup of sixteenths over the last beat, the kick out of its way.
        for (int r = 60; r < 64; ++r)
            w.note(r, chSnare, kXmNoteC4, instSnare, 20 + (r - 60) * 6);
        w.at(60, chKick) = XmCell{};
    } else if (fill == Fill::toms) {
        // Toms falling over the last two beats.
        const int notes[8] = {kXmNoteC4 + 7, kXmNoteC4 + 7, kXmNoteC4 + 4, kXmNoteC4 + 4,
                              kXmNoteC4,     kXmNoteC4,     kXmNoteC4 - 3, kXmNoteC4 - 5};
        for (int i = 0; i < 8; ++i)
            w.note(56 + i, chPerc, notes[i], instTom, kVolTom - (i % 2) * 8);
    }
}

// The note of pitch class `pc` nearest above `low`.
int noteAtOrAbove(int pc, int low)
{
    int n = low;
    while (((n - 1) % 12 + 12) % 12 != pc)
        ++n;
    return n;
}

int pitchClass(int note) { return ((note - 1) % 12 + 12) % 12; }

// A voicing of the chord in four voices between E-3 and E-5 that moves the voices the least
// from `previous` (none: close to the middle of the range); every chord tone sounds.
void voiceChord(const Chord& chord, int key, const int previous[kPadVoices], int out[kPadVoices])
{
    constexpr int kLow = 41;   // E-3
    constexpr int kHigh = 65;  // E-5
    std::vector<int> candidates;
    for (int n = kLow; n <= kHigh; ++n)
        for (int t : chord.tones)
            if (pitchClass(n) == (chord.root + key + t) % 12)
                candidates.push_back(n);
    double best = 1e9;
    const size_t c = candidates.size();
    for (size_t a = 0; a < c; ++a)
        for (size_t b = a + 1; b < c; ++b)
            for (size_t d = b + 1; d < c; ++d)
                for (size_t e = d + 1; e < c; ++e) {
                    const int v[4] = {candidates[a], candidates[b], candidates[d], candidates[e]};
                    if (v[3] - v[0] > 19)
                        continue;
                    bool all = true;
                    for (int t : chord.tones) {
                        const int pc = (chord.root + key + t) % 12;
                        if (std::none_of(v, v + 4, [&](int n) { return pitchClass(n) == pc; }))
                            all = false;
                    }
                    if (!all)
                        continue;
                    double cost = 0;
                    for (int i = 0; i < 4; ++i)
                        cost += previous[0] ? std::abs(v[i] - previous[i]) : std::abs(v[i] - (53 + 4 * i - 6));
                    cost += 0.2 * std::abs((v[0] + v[3]) / 2.0 - 53.0);  // stay near the middle
                    if (pitchClass(v[0]) == (chord.root + key) % 12)
                        cost -= 1.5;  // prefer the root below
                    if (cost < best) {
                        best = cost;
                        std::copy(v, v + 4, out);
                    }
                }
    if (best >= 1e9)
        composeError("no voicing for a chord");
}

const int kVoicePan[kPadVoices] = {0x60, kPanLeft, kPanRight, 0xA0};  // 8xx panning of each chord voice

// Sounds a voicing on the four chord voices; a voice already holding its note with the same
// instrument is left to ring unless `retrigger`.
void chordVoices(Song& song, PatternWriter& w, int row, const int v[kPadVoices], int instrument, int volume,
                 bool retrigger)
{
    for (int i = 0; i < kPadVoices; ++i) {
        if (!retrigger && v[i] == song.voicing[i] && song.voiceInstrument[i] == instrument)
            continue;
        w.note(row, chPad0 + i, v[i], instrument, volume);
        w.effect(row, chPad0 + i, kEffectPanning, kVoicePan[i]);
        song.voicing[i] = v[i];
        song.voiceInstrument[i] = instrument;
    }
}

// Voices a chord from where the voices are and sounds it.
void chordHit(Song& song, PatternWriter& w, int row, const Chord& chord, int key, int instrument, int volume)
{
    int v[kPadVoices];
    voiceChord(chord, key, song.voicing, v);
    chordVoices(song, w, row, v, instrument, volume, true);
}

void releaseVoices(Song& song, PatternWriter& w, int row)
{
    for (int i = 0; i < kPadVoices; ++i) {
        w.keyOff(row, chPad0 + i);
        song.voiceInstrument[i] = 0;
    }
}

// The bass root for a chord: between F#-1 and F-2.
int bassRoot(const Chord& chord, int key) { return noteAtOrAbove((chord.root + key) % 12, 19); }

void writeBass(PatternWriter& w, Bass style, const std::vector<Chord>& chords, int key)
{
    for (int bar = 0; bar < 4; ++bar) {
        const int root = bassRoot(chords[size_t(bar)], key);
        const int b = bar * 16;
        switch (style) {
        case Bass::none:
            break;
        case Bass::offbeat:
            for (int beat = 0; beat < 4; ++beat) {
                w.note(b + beat * 4 + 2, chBass, root + (beat == 3 ? 12 : 0), instBass, kVolBass);
                w.keyOff(b + beat * 4 + 3, chBass);
            }
            break;
        case Bass::rolling:
            // Three sixteenths after every kick; the last of each bar jumps an octave.
            for (int beat = 0; beat < 4; ++beat) {
                for (int s = 1; s < 4; ++s) {
                    const bool up = (beat == 3 && s == 3) || (beat == 1 && s == 2);
                    w.note(b + beat * 4 + s, chBass, root + (up ? 12 : 0), instBass, kVolBass - (s == 1 ? 8 : 0));
                }
                w.keyOff(b + beat * 4, chBass);
            }
            break;
        }
    }
}

// Plucked chord tones over each bar, taken from the bar's voicing an octave and two up.
void writeArp(PatternWriter& w, Arp style, const int voicings[4][kPadVoices])
{
    static const int upOrder[16] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 4, 2};
    static const int upDownOrder[16] = {0, 2, 4, 2, 1, 3, 5, 3, 0, 2, 4, 5, 4, 3, 2, 1};
    static const char gateLine[17] = "x.xxx.xxx.xxx.xx";
    constexpr int kHighest = 84;  // B-6: the pluck's partials stay below kTopPartialHz
    for (int bar = 0; bar < 4; ++bar) {
        const int* v = voicings[bar];
        int tones[6] = {v[0] + 12, v[1] + 12, v[2] + 12, v[3] + 12, v[1] + 24, v[2] + 24};
        for (int& t : tones)
            while (t > kHighest)
                t -= 12;
        for (int r = 0; r < 16; ++r) {
            const int row = bar * 16 + r;
            const int accent = r % 4 == 0 ? 6 : r % 2 == 0 ? 0 : -8;  // beats, eighths, the sixteenths between
            switch (style) {
            case Arp::none:
                break;
            case Arp::eighths:
                if (r % 2 == 0)
                    w.note(row, chArp, tones[upOrder[r] % 4], instPluck, kVolArp + accent - 2);
                break;
            case Arp::up:
                w.note(row, chArp, tones[upOrder[r]], instPluck, kVolArp + accent - 2);
                break;
            case Arp::upDown:
                w.note(row, chArp, tones[upDownOrder[r]], instPluck, kVolArp + accent - 2);
                break;
            case Arp::gate:
                if (gateLine[r] == 'x')
                    w.note(row, chArp, tones[(r * 3) % 6], instPluck, kVolArp + accent);
                break;
            }
            if (w.at(row, chArp).note)
                w.effect(row, chArp, kEffectPanning, (r / 2) % 2 ? kPanArpRight : kPanArpLeft);
        }
    }
}

// The harmony under a melody note: the highest tone of the bar's chord three to nine
// semitones below it, so that the two voices sound thirds, fourths or sixths.
int harmonyBelow(int note, const Chord& chord, int key)
{
    for (int n = note - 3; n >= note - 9; --n)
        for (int t : chord.tones)
            if (pitchClass(n) == (chord.root + key + t) % 12)
                return n;
    return note - 12;
}

// A bell melody: rests let the last bell ring out.
void writeBells(PatternWriter& w, const char* text, int shift, int volume)
{
    for (const MelodyNote& m : parseMelody(text, kRowsPerPattern))
        if (m.note)
            w.note(m.row, chBell, m.note + shift, instBell, volume);
}

// The lead with its echo a beat later, and the harmony where the plan asks for it.
void writeLead(PatternWriter& w, const OrderPlan& plan, const std::vector<Chord>& chords)
{
    for (const MelodyNote& m : parseMelody(plan.lead, kRowsPerPattern)) {
        const int n = m.note ? m.note + plan.key : 0;
        if (n)
            w.note(m.row, chLead, n, instLead, kVolLead);
        else
            w.keyOff(m.row, chLead);
        if (m.row + kEchoRows < kRowsPerPattern) {
            if (n) {
                w.note(m.row + kEchoRows, chEcho, n, instLead, kVolEcho);
                w.effect(m.row + kEchoRows, chEcho, kEffectPanning, kPanLeft);
            } else {
                w.keyOff(m.row + kEchoRows, chEcho);
            }
        }
        if (plan.harmony) {
            if (n) {
                w.note(m.row, chHarmony, harmonyBelow(n, chords[size_t(m.row / 16)], plan.key), instLead, kVolHarmony);
                w.effect(m.row, chHarmony, kEffectPanning, kPanRight);
            } else {
                w.keyOff(m.row, chHarmony);
            }
        }
    }
}

// A snare one tick after the row's clap: the two hits flam instead of peaking together.
void flamSnare(PatternWriter& w, int row)
{
    w.note(row, chPerc, kXmNoteC4, instSnare, kVolSnare - 8);
    w.effect(row, chPerc, kEffectExtended, kNoteDelay1);
}

// Key off on the sustained channels that this order leaves silent, so nothing hangs over.
void silenceIdle(PatternWriter& w, const OrderPlan& plan)
{
    if (!plan.lead)
        w.keyOff(0, chLead);
    if (!plan.lead)
        w.keyOff(0, chEcho);
    if (!plan.lead || !plan.harmony)
        w.keyOff(0, chHarmony);
    if (plan.bass == Bass::none)
        w.keyOff(0, chBass);
}

// The riser started on `first` gated in sixteenths up to `end`: sounding for the first half of
// each row and cut for the second while it plays on, so that it stutters on the pulse as it climbs.
void gateRiser(PatternWriter& w, int first, int end)
{
    for (int r = first; r < end; ++r) {
        w.at(r, chFx).volume = volumeColumn(kVolRiser);
        w.effect(r, chFx, kEffectExtended, kNoteCut3);
    }
}

// One full pattern from its plan.
PatternWriter composeOrder(Song& song, const OrderPlan& plan)
{
    PatternWriter w{makePattern(kRowsPerPattern, kSongChannels)};
    const std::vector<Chord> chords = parseProgression(plan.chords);
    silenceIdle(w, plan);
    writeGroove(w, plan.groove);
    writeFill(w, plan.fill);
    writeBass(w, plan.bass, chords, plan.key);
    // One voicing a bar, each led from the one before; the pads sound them, the arpeggio plucks them.
    int voicings[4][kPadVoices];
    for (int bar = 0; bar < 4; ++bar)
        voiceChord(chords[size_t(bar)], plan.key, bar == 0 ? song.voicing : voicings[bar - 1], voicings[bar]);
    writeArp(w, plan.arp, voicings);
    std::copy(&voicings[0][0], &voicings[0][0] + 4 * kPadVoices, &song.barVoicing[0][0]);
    song.padInstrument = plan.pad == Pad::none ? 0 : plan.pad == Pad::pad ? instPad : instStrings;
    song.padVolume = plan.pad == Pad::pad ? kVolPad : kVolStrings;
    if (plan.pad != Pad::none) {
        const int instrument = song.padInstrument;
        const int volume = song.padVolume;
        for (int bar = 0; bar < 4; ++bar)
            chordVoices(song, w, bar * 16, voicings[bar], instrument, volume, false);
    } else if (song.voiceInstrument[0] == instPad || song.voiceInstrument[0] == instStrings) {
        releaseVoices(song, w, 0);
    }
    if (plan.lead)
        writeLead(w, plan, chords);
    // Bells doubling a lead an octave up stay under it.
    if (plan.bell)
        writeBells(w, plan.bell, plan.key + plan.bellShift, plan.lead ? kVolBell - 16 : kVolBell);
    if (plan.crash) {
        w.note(0, chCrash, kXmNoteC4, instCrash, kVolCrash);
        if (plan.groove & (gKick | gKickBroken)) {
            w.note(0, chSnare, kXmNoteC4, instClap, kVolClap);
            flamSnare(w, 0);
        } else {
            w.note(0, chKick, kNoteBoom, instKick, kVolBoom);
        }
    }
    if (plan.riser) {
        w.note(48, chFx, kNoteRiserBar, instRiser, kVolRiser);
        gateRiser(w, 48, kRowsPerPattern);
    }
    return w;
}

// ---- Orders with their own events ----

// 0: the pads and the first bells begin at once, over a low boom.
void accentsLogo(PatternWriter& w) { w.note(0, chKick, kNoteBoom, instKick, kVolBoom); }

// 1: the logo strips: the bells ring on 2, 31, 32 and 62 (in the melody); a pluck doubles the
// first, and snares gathering to sixteenths lead to the last.
void accentsStrips(PatternWriter& w)
{
    w.note(2, chArp, parseNote("E5"), instPluck, kVolArp + 8);
    const int rows[6] = {52, 56, 58, 59, 60, 61}, volumes[6] = {16, 22, 28, 32, 36, 42};
    for (int i = 0; i < 6; ++i)
        w.note(rows[i], chSnare, kXmNoteC4, instSnare, volumes[i]);
}

// 6 and 7: the credit panels: no pads; strings hold each bar's root and fifth on the channels
// the lead leaves free, and sound again after the drops of the panels at 26 and 58.
void accentsCredits(PatternWriter& w, const OrderPlan& plan)
{
    const std::vector<Chord> chords = parseProgression(plan.chords);
    for (int row : {0, 16, 26, 32, 48, 58}) {
        const Chord& c = chords[size_t(row / 16)];
        const int root = noteAtOrAbove((c.root + plan.key) % 12, 43);  // G-3 and up
        w.note(row, chEcho, root, instStrings, kVolStrings - 6);
        w.note(row, chHarmony, root + 7, instStrings, kVolStrings - 8);
        w.effect(row, chEcho, kEffectPanning, kPanLeft);
        w.effect(row, chHarmony, kEffectPanning, kPanRight);
    }
}

// ---- Cuts ----
// The show changes scene on these rows, and each change is heard: a hit made for its section
// out of the parts below, reached in one of several ways. A stop, where the drums, bass and
// melody fall silent for a row or two, is kept for the places where the music turns: the return
// to the logo, the beat's entry, the tunnel, the planes, the greetings, the new key, the climax
// and the break.

enum HitPart : unsigned {
    hpBoom = 1,       // the kick a fifth down: a long, low impact
    hpKick = 2,       // the kick at its own pitch
    hpCrash = 4,      // crash
    hpSoftCrash = 8,  // the crash held back, for the quieter sections
    hpClap = 16,      // clap, a snare one tick behind it
    hpSnare = 32,     // snare alone
    hpOpenHat = 64,   // open hat
    hpTom = 128,      // low tom
    hpBass = 256,     // the bass lands on the bar's root
    hpStab = 512,     // the bar's chord stabbed on the chord voices
    hpBell = 1024,    // a bell on the chord's fifth, high
};

enum class Way {
    stop,      // `rows` rows of space: the drums, bass and melody stop, the chords fall to a murmur
    fill,      // a drum fill runs up to the row before it: the previous order's fill, or the strips' snares
    swell,     // a reverse crash swells over the groove, the drums leaving the row before it
    breath,    // the drums and the arpeggio leave the `rows` rows before it; chords and melody go on
    straight,  // the groove runs on to it, the hats leaving the last two rows
};

// The musical data of a cut; its row is the timeline key of the same place, from keys.h.
struct Cut {
    Way way;         // how the music reaches it
    int rows;        // rows of a stop or a breath
    unsigned parts;  // HitPart bits; the break writes its own impact
};

// One cut for each timeline key after 0:0, in the same order (the keys as order:row in the comments).
constexpr Cut kCuts[] = {
    {Way::breath, 2, hpBoom | hpSoftCrash},                  // 1:2 the first strip: bell, pluck and a low boom
    {Way::stop, 2, hpTom | hpBoom},                          // 1:31 back to the logo: a tom out of a stop
    {Way::straight, 0, hpBoom | hpCrash | hpClap | hpBass},  // 1:32 the second strip lands on the next bell
    {Way::fill, 0, hpSnare | hpTom | hpStab | hpSoftCrash},  // 1:62 the strips close on the E chord
    {Way::stop, 1, hpCrash | hpClap | hpBass | hpKick},      // 2:0 the beat enters
    {Way::breath, 1, hpStab | hpClap | hpOpenHat | hpKick},  // 2:63 the coming bar's chord, a sixteenth early
    {Way::stop, 1, hpBoom | hpCrash | hpClap | hpBass},      // 4:0 the tunnel, out of the snare roll
    {Way::fill, 0, hpBoom | hpSoftCrash | hpTom | hpBass | hpOpenHat},  // 5:0 the variation, out of a snare pickup
    {Way::fill, 0, hpStab | hpCrash | hpBoom},               // 6:0 the credit panels, each on a stab; out of the toms
    {Way::breath, 1, hpStab | hpClap | hpOpenHat | hpKick},  // 6:26 off the beat
    {Way::straight, 0, hpStab | hpSoftCrash | hpBoom | hpBass},         // 6:32 the second panel, on the beat
    {Way::breath, 1, hpStab | hpClap | hpTom | hpKick | hpOpenHat},     // 6:58 off the beat, with a tom
    {Way::straight, 0, hpStab | hpCrash | hpBoom | hpBass},             // 7:0 the second credits pattern
    {Way::breath, 1, hpStab | hpTom | hpBoom | hpBass},                 // 7:26 off the beat, out of a breath
    {Way::straight, 0, hpStab | hpCrash | hpBoom | hpSnare},            // 7:32 the last panel
    {Way::stop, 1, hpBoom | hpCrash | hpBell | hpBass},                 // 8:0 the planes: the strings enter
    {Way::straight, 0, hpBoom | hpOpenHat | hpClap | hpStab | hpBass},  // 9:0 + the clap
    {Way::swell, 0, hpBoom | hpCrash | hpClap | hpStab | hpBass},       // 10:0 + the pushes, the pluck in sixteenths
    {Way::breath, 1, hpBoom | hpOpenHat | hpClap | hpStab | hpBass},    // 11:0 + the rolling bass
    {Way::fill, 0, hpBoom | hpSoftCrash | hpClap | hpBass | hpStab},    // 12:0 + the full groove
    {Way::swell, 0, hpBoom | hpSoftCrash | hpClap | hpOpenHat},         // 13:0 + echo
    {Way::straight, 0, hpBoom | hpCrash | hpClap | hpBell},             // 14:0 + harmony and bells
    {Way::fill, 0, hpBoom | hpCrash | hpClap | hpTom | hpBass},         // 15:0 the build, out of the toms
    {Way::stop, 2, hpBoom | hpCrash | hpSnare | hpBell},                // 16:0 the greetings, half time
    {Way::breath, 1, hpBoom | hpSoftCrash | hpSnare | hpBass},          // 17:0 the lead joins the bells
    {Way::stop, 1, hpBoom | hpCrash | hpClap | hpBass},                 // 18:0 B minor, out of the snare roll
    {Way::straight, 0, hpBoom | hpStab | hpClap | hpOpenHat},           // 19:0 the lead's second question
    {Way::swell, 0, hpBoom | hpCrash | hpClap | hpBass},                // 20:0 C minor
    {Way::stop, 1, hpBoom | hpCrash | hpClap | hpBass | hpBell},        // 22:0 the climax
    {Way::stop, 1, 0},                                                  // 24:48 the break: its own impact
    {Way::fill, 0, hpBoom | hpCrash | hpClap | hpBass},                 // 33:0 the finale, out of the snare roll
};
constexpr int kCutCount = int(sizeof(kCuts) / sizeof(kCuts[0]));
static_assert(kCutCount == kTimelineLength - 1, "a cut for every timeline key after 0:0");
static_assert((kTimelineKeys[kTimelineLength - 2] >> 8) == kFirstBreakOrder - 1 &&
                  (kTimelineKeys[kTimelineLength - 2] & 0xFF) == kBreakRow,
              "the break begins on the last key but one");
static_assert(kTimelineKeys[kTimelineLength - 1] == kFinaleOrder << 8, "the finale is the last key");

int cutOrder(int cut) { return kTimelineKeys[cut + 1] >> 8; }
int cutRow(int cut) { return kTimelineKeys[cut + 1] & 0xFF; }

constexpr int kVolMurmur = 6;  // the chord voices during a drop

// The space before a hit on `row`: from `row - rows` the drums, bass, arpeggio, melody and bells
// stop (a key off cuts the one-shot drums, the sustained parts fall silent at once) and the
// chord voices are let go from a murmur.
// At a pattern's end the voices are taken as silent, so the next pattern sounds them afresh.
void dropBefore(Song& song, PatternWriter& w, int row, int rows, bool patternEnd)
{
    const int first = row - rows;
    for (int r = first; r < row; ++r)
        for (int ch = 0; ch < kSongChannels; ++ch)
            w.at(r, ch) = XmCell{};
    for (int ch : {chKick, chSnare, chHat, chPerc, chCrash, chFx, chArp})
        w.keyOff(first, ch);
    for (int ch : {chBass, chLead, chEcho, chHarmony, chBell}) {
        w.keyOff(first, ch);
        w.at(first, ch).volume = volumeColumn(0);
    }
    for (int i = 0; i < kPadVoices; ++i) {
        w.keyOff(first, chPad0 + i);
        w.at(first, chPad0 + i).volume = volumeColumn(kVolMurmur);
        if (patternEnd)
            song.voiceInstrument[i] = 0;
    }
}

// The reverse crash that swells over the groove and stops a row before the hit on `row`.
void reverseInto(PatternWriter& w, int row)
{
    w.note(row - kReverseCrashRows - 1, chFx, kXmNoteC4, instReverseCrash, kVolReverse);
}

// The `rows` rows before `row` without drums or arpeggio; what rings on is left to ring.
void breathBefore(PatternWriter& w, int row, int rows)
{
    for (int r = row - rows; r < row; ++r)
        if (r >= 0)
            for (int ch : {chKick, chSnare, chHat, chPerc, chArp})
                w.at(r, ch) = XmCell{};
}

// The way into a cut on `row`, written into the pattern before it (the same one, or the one
// that ends where the cut's order begins).
void approach(Song& song, PatternWriter& w, const Cut& c, int row, bool patternEnd)
{
    // Short of a stop, the bass still leaves the sixteenth before the hit, and lands with it.
    if (c.way != Way::stop && row > 0) {
        w.keyOff(row - 1, chBass);
        w.at(row - 1, chBass).volume = volumeColumn(0);
    }
    switch (c.way) {
    case Way::stop:
        dropBefore(song, w, row, c.rows, patternEnd);
        break;
    case Way::swell:
        reverseInto(w, row);
        breathBefore(w, row, 1);
        break;
    case Way::breath:
        breathBefore(w, row, c.rows);
        break;
    case Way::fill:
        // The fill's last stroke a sixteenth early, so that the hit comes out of a short space.
        breathBefore(w, row, 1);
        break;
    case Way::straight:
        // The hats make room: no open hat rings into the hit.
        for (int r = row - 2; r < row; ++r)
            if (r >= 0)
                w.at(r, chHat) = XmCell{};
        break;
    }
}

// The hit of a cut on `row`, over the chords of `plan`. A pickup, a hit that another follows on
// the next row, keeps its drums down so that the second lands above it.
void writeHit(Song& song, PatternWriter& w, const OrderPlan& plan, int row, unsigned parts, bool pickup)
{
    const std::vector<Chord> chords = parseProgression(plan.chords);
    const Chord& chord = chords[size_t(row / 16)];
    const int drums = pickup ? 32 : 64;  // of 64
    for (int ch : {chKick, chSnare, chHat, chPerc, chCrash})
        w.at(row, ch) = XmCell{};
    if (parts & hpBoom)
        w.note(row, chKick, kNoteBoom, instKick, kVolBoom * drums / 64);
    if (parts & hpKick)
        w.note(row, chKick, kNoteKick, instKick, kVolKick * drums / 64);
    if (parts & (hpCrash | hpSoftCrash))
        w.note(row, chCrash, kXmNoteC4, instCrash, (parts & hpCrash ? kVolCrash : kVolCrash - 14) * drums / 64);
    if (parts & hpClap) {
        w.note(row, chSnare, kXmNoteC4, instClap, kVolClap * drums / 64);
        flamSnare(w, row);
    }
    if (parts & hpSnare)
        w.note(row, parts & hpClap ? chPerc : chSnare, kXmNoteC4, instSnare, kVolSnare * drums / 64);
    if (parts & hpOpenHat)
        w.note(row, chHat, kXmNoteC4, instOpenHat, (kVolOpenHat + 8) * drums / 64);
    if (parts & hpTom)
        w.note(row, chPerc, kXmNoteC4 - 5, instTom, kVolTom * drums / 64);
    if (parts & hpBass)
        w.note(row, chBass, bassRoot(chord, plan.key), instBass, kVolBass);
    if (parts & hpBell)
        w.note(row, chBell, noteAtOrAbove((chord.root + plan.key + 7) % 12, kXmNoteC4 + 24), instBell, kVolBell);
    if (parts & hpStab) {
        chordHit(song, w, row, chord, plan.key, instStab, kVolStab + 6);
    } else if (row > 0 && song.padInstrument) {
        // After a drop within the pattern the chord voices sound the bar's chord again; what
        // they hold at the pattern's end stays as it was.
        int voicing[kPadVoices], instrument[kPadVoices];
        std::copy(song.voicing, song.voicing + kPadVoices, voicing);
        std::copy(song.voiceInstrument, song.voiceInstrument + kPadVoices, instrument);
        chordVoices(song, w, row, song.barVoicing[row / 16], song.padInstrument, song.padVolume, true);
        std::copy(voicing, voicing + kPadVoices, song.voicing);
        std::copy(instrument, instrument + kPadVoices, song.voiceInstrument);
    }
}

// The cuts within order `order`: the drops before those past its first row, and every hit.
void writeCuts(Song& song, PatternWriter& w, const OrderPlan& plan, int order)
{
    for (int i = 0; i < kCutCount; ++i) {
        const Cut& c = kCuts[i];
        const int row = cutRow(i);
        if (cutOrder(i) != order)
            continue;
        if (row > 0)
            approach(song, w, c, row, false);
        const bool pickup = i + 1 < kCutCount && cutOrder(i + 1) == order && cutRow(i + 1) == row + 1;
        if (c.parts)
            writeHit(song, w, plan, row, c.parts, pickup);
    }
}

// The way into the next order's first row, when a cut lands there, at the end of order `order`.
void approachNextOrder(Song& song, PatternWriter& w, int order)
{
    for (int i = 0; i < kCutCount; ++i)
        if (cutOrder(i) == order + 1 && cutRow(i) == 0)
            approach(song, w, kCuts[i], w.pattern.rows, true);
}

// 24: the climax stops on row 48: an impact, the chord let go, the riser climbing through the
// break to the finale.
void breakImpact(Song& song, PatternWriter& w, const OrderPlan& plan)
{
    for (int r = kBreakRow; r < kRowsPerPattern; ++r)
        for (int ch = 0; ch < kSongChannels; ++ch)
            w.at(r, ch) = XmCell{};
    const std::vector<Chord> chords = parseProgression(plan.chords);
    w.note(kBreakRow, chKick, kNoteBoom, instKick, kVolBoom);
    w.note(kBreakRow, chCrash, kXmNoteC4, instCrash, kVolCrash);
    w.note(kBreakRow, chSnare, kXmNoteC4, instSnare, kVolSnare);
    w.note(kBreakRow, chFx, kXmNoteC4, instRiser, kVolRiser);
    gateRiser(w, kBreakRow, kRowsPerPattern);
    chordHit(song, w, kBreakRow, chords[3], plan.key, instStrings, kVolStrings + 6);
    w.note(kBreakRow, chBell, parseNote("D6") + plan.key, instBell, kVolBell);
    for (int ch : {chBass, chLead, chEcho, chHarmony, chArp, chHat, chPerc})
        w.keyOff(kBreakRow, ch);
    releaseVoices(song, w, kBreakRow + 8);
    // Under the riser the kick keeps the beat, then doubles to eighths through the break.
    for (int r = kBreakRow + 4; r < kRowsPerPattern; r += 4) {
        w.note(r, chKick, kNoteKick, instKick, kVolKick);
        w.note(r, chHat, kXmNoteC4, instClosedHat, kVolHat);
    }
}

// 25..32: short patterns; the reverse crash swells from 25 to the row before the finale, a kick
// and a hat on every eighth, the shaker on the sixteenths, the snare rolls in.
XmPattern breakPattern(int order)
{
    PatternWriter w{makePattern(kBreakPatternRows, kSongChannels)};
    w.note(0, chKick, kNoteKick, instKick, kVolKick);
    w.note(0, chHat, kXmNoteC4, instClosedHat, kVolHat);
    for (int r = 0; r < kBreakPatternRows; ++r)
        w.note(r, chPerc, kNoteShaker, instClosedHat, kVolShaker * (r + 1) / 2);
    gateRiser(w, 0, kBreakPatternRows);
    if (order == kFirstBreakOrder)
        w.note(0, chCrash, kXmNoteC4, instReverseCrash, kVolReverse + 6);
    if (order >= kFinaleOrder - 2) {
        for (int r = 0; r < kBreakPatternRows; ++r) {
            w.note(r, chSnare, kXmNoteC4, instSnare, 18 + 6 * ((order - (kFinaleOrder - 2)) * 2 + r));
            w.effect(r, chSnare, kEffectExtended, kRetrigger3);
        }
    }
    return w.pattern;
}

// 34: the final chord, A minor with an added ninth, held and let go to fade.
XmPattern finalChord(Song& song)
{
    PatternWriter w{makePattern(kRowsPerPattern, kSongChannels)};
    for (int ch : {chSnare, chHat, chPerc, chArp, chEcho, chHarmony})
        w.keyOff(0, ch);
    w.note(0, chKick, kNoteBoom, instKick, kVolBoom);
    w.note(0, chCrash, kXmNoteC4, instCrash, kVolCrash);
    w.note(0, chBass, bassRoot(parseChord("Am"), 0), instBass, kVolBass);
    chordHit(song, w, 0, parseChord("Amadd9"), 0, instStrings, kVolStrings + 8);
    w.note(0, chLead, parseNote("A4"), instLead, kVolLead);
    w.note(0, chBell, parseNote("A5"), instBell, kVolBell);
    w.note(8, chBell, parseNote("E6"), instBell, kVolBell - 6);
    w.note(16, chBell, parseNote("B6"), instBell, kVolBell - 10);
    w.note(24, chBell, parseNote("A6"), instBell, kVolBell - 14);
    w.keyOff(16, chLead);
    w.keyOff(32, chBass);
    releaseVoices(song, w, 40);
    // The pulse fades under the chord: a soft kick and shaker on the beats for two bars.
    for (int r = 4; r < 32; r += 4) {
        w.note(r, chKick, kNoteKick, instKick, kVolKick * (32 - r) / 32);
        w.note(r, chPerc, kNoteShaker, instClosedHat, kVolShaker * (32 - r) / 32);
    }
    return w.pattern;
}

}  // namespace

double songRowSeconds() { return kSongSpeed * 2.5 / kSongBpm; }

XmModule composeSong()
{
    Song song;
    XmModule& m = song.module;
    m.name = "question";
    m.trackerName = "Zarni songgen";
    m.channels = kSongChannels;
    m.speed = kSongSpeed;
    m.bpm = kSongBpm;
    m.restartPosition = 0;
    m.linearFrequencies = true;
    m.instruments = synthesiseInstruments(songRowSeconds());
    if (int(m.instruments.size()) != instCount)
        composeError("instrument table and synthesis disagree");

    for (int order = 0; order < kPlannedOrders; ++order) {
        const OrderPlan& plan = kPlan[order];
        PatternWriter w = composeOrder(song, plan);
        if (order == 0)
            accentsLogo(w);
        if (order == 1)
            accentsStrips(w);
        if (order == 6 || order == 7)
            accentsCredits(w, plan);
        if (order == kFirstBreakOrder - 1)
            breakImpact(song, w, plan);
        writeCuts(song, w, plan, order);
        if (order + 1 < kPlannedOrders)
            approachNextOrder(song, w, order);
        m.orders.push_back(uint8_t(m.patterns.size()));
        m.patterns.push_back(std::move(w.pattern));
    }
    // The break: the first and the last two short patterns carry events, the rest share one.
    int quietBreak = -1;
    for (int order = kFirstBreakOrder; order < kFinaleOrder; ++order) {
        const bool eventful = order == kFirstBreakOrder || order >= kFinaleOrder - 2;
        if (!eventful && quietBreak >= 0) {
            m.orders.push_back(uint8_t(quietBreak));
            continue;
        }
        if (!eventful)
            quietBreak = int(m.patterns.size());
        PatternWriter w{breakPattern(order)};
        approachNextOrder(song, w, order);
        m.orders.push_back(uint8_t(m.patterns.size()));
        m.patterns.push_back(std::move(w.pattern));
    }
    // After the break the finale voices its chords afresh, from the middle of the range.
    std::fill(song.voicing, song.voicing + kPadVoices, 0);
    PatternWriter finale = composeOrder(song, kFinalePlan);
    writeCuts(song, finale, kFinalePlan, kFinaleOrder);
    m.orders.push_back(uint8_t(m.patterns.size()));
    m.patterns.push_back(std::move(finale.pattern));
    m.orders.push_back(uint8_t(m.patterns.size()));
    m.patterns.push_back(finalChord(song));
    if (int(m.orders.size()) != kSongOrders)
        composeError("order list has the wrong length");
    return m;
}
