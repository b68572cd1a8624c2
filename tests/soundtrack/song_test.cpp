// The composed song as the players read it: the same bytes every time, the shape the show needs,
// the timeline's keys, its instruments, and notes in each section's key.
#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "songcheck.h"
#include "songgen.h"
#include "timeline/keys.h"

namespace {

// Composes the song and checks it from three sides: its bytes against question.xm in the run
// folder, the module as libxmp loads it, and the composer's own cells. composedBytes feeds the
// first two, and LoadedSong wraps the libxmp context and looks up rows and events by order. The
// tests of cuts and of musical keys read composeSong() directly, so they see notes in the writer's
// numbering. Timeline keys, with the order in the high byte and the row in the low one, tie the
// song to the show's table.
std::vector<uint8_t> composedBytes()
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(writeXm(composeSong(), bytes, error)) << error;
    return bytes;
}

// The keys the song lands a hit on: every timeline key after the song's first row.
std::vector<uint16_t> cutKeys() { return std::vector<uint16_t>(kTimelineKeys + 1, kTimelineKeys + kTimelineLength); }

// The song loaded by libxmp, for the duration of a test.
struct LoadedSong {
    xmp_context ctx = xmp_create_context();
    // Stays null when loading fails, so a test asserts it before calling rowsAt or event. It
    // points into memory of the context and is valid only while this object lives.
    const xmp_module* mod = nullptr;
    explicit LoadedSong(const std::vector<uint8_t>& bytes)
    {
        if (xmp_load_module_from_memory(ctx, bytes.data(), long(bytes.size())) != 0)
            return;
        xmp_module_info mi;
        xmp_get_module_info(ctx, &mi);
        mod = mi.mod;
    }
    ~LoadedSong()
    {
        // Only a loaded module is released, and that comes before its context is freed; the
        // context is freed in either case.
        if (mod)
            xmp_release_module(ctx);
        xmp_free_context(ctx);
    }
    int rowsAt(int order) const { return mod->xxp[mod->xxo[order]]->rows; }
    const xmp_event& event(int order, int row, int channel) const
    {
        // libxmp keeps each channel of a pattern as a track of its own: the order gives the
        // pattern, the pattern gives the track for the channel, and the track holds the events by
        // row.
        return mod->xxt[mod->xxp[mod->xxo[order]]->index[channel]]->event[row];
    }
};

TEST(Song, GeneratorWritesTheSameBytesAsTheBuildDid)
{
    const std::vector<uint8_t> first = composedBytes(), second = composedBytes();
    EXPECT_TRUE(first == second) << "two runs of the composer differ";
    std::vector<uint8_t> built;
    ASSERT_TRUE(readFileBytes(QUELL_RUN_DIR "/question.xm", built)) << "the build did not write question.xm";
    // Fails when the composer has changed but question.xm was not written again.
    EXPECT_TRUE(first == built) << "the module in the run folder is not the generator's";
}

TEST(Song, CutsAreHitsOfTheirOwnReachedInMoreThanOneWay)
{
    const XmModule m = composeSong();
    auto cell = [&](int order, int row, int ch) -> const XmCell& {
        return m.patterns[m.orders[size_t(order)]].cells[size_t(row * m.channels + ch)];
    };
    auto before = [&](int& order, int& row) {
        if (--row < 0)
            row = m.patterns[m.orders[size_t(--order)]].rows - 1;
    };
    auto starts = [](const XmCell& c) { return c.note != 0 && c.note != kXmNoteOff; };
    std::set<std::set<std::pair<int, int>>> hits;  // {instrument, note} of every note starting on a cut
    int stops = 0;
    uint16_t previous = 0;
    for (uint16_t key : cutKeys()) {
        const int order = key >> 8, row = key & 0xFF;
        std::set<std::pair<int, int>> hit;
        for (int ch = 0; ch < m.channels; ++ch)
            if (starts(cell(order, row, ch)))
                hit.insert({cell(order, row, ch).instrument, cell(order, row, ch).note});
        EXPECT_TRUE(
            std::any_of(hit.begin(), hit.end(), [](auto& n) { return n.first < instBass || n.first == instStab; }))
            << "no drum or stab on the cut at " << order << ":" << row;
        hits.insert(hit);
        const bool chained = previous + 1 == key;  // a hit right after another
        previous = key;
        if (chained)
            continue;
        // A stop: one of the two rows before the cut lets go of every channel, and no note
        // starts from there to the cut.
        int o = order, r = row, notes = 0;
        for (int k = 0; k < 2; ++k) {
            before(o, r);
            int offs = 0;
            for (int ch = 0; ch < m.channels; ++ch) {
                offs += cell(o, r, ch).note == kXmNoteOff;
                notes += starts(cell(o, r, ch));
            }
            if (offs == m.channels) {
                ++stops;
                EXPECT_EQ(notes, 0) << "a note starts in the stop before the cut at " << order << ":" << row;
                break;
            }
        }
    }
    EXPECT_GE(hits.size(), cutKeys().size() * 3 / 4) << "the cuts repeat one hit";
    EXPECT_GE(stops, 1);
    EXPECT_LE(stops, int(cutKeys().size()) / 2) << "most cuts come out of a stop";
}

TEST(Song, ModuleHasTheShapeTheShowNeeds)
{
    const std::vector<uint8_t> bytes = composedBytes();
    ASSERT_GT(bytes.size(), 60u);
    EXPECT_EQ(bytes[58] | bytes[59] << 8, 0x0104) << "format version";
    LoadedSong song(bytes);
    ASSERT_NE(song.mod, nullptr) << "libxmp refused the module";
    const xmp_module* m = song.mod;
    EXPECT_GE(m->chn, 8);
    EXPECT_LE(m->chn, 16);
    EXPECT_EQ(m->rst, 0) << "the song must start again at order 0, which ends the show";
    // Orders 0..24, the break 25..32, the finale from 33 with at most two more orders.
    EXPECT_GE(m->len, kFinaleOrder + 1);
    EXPECT_LE(m->len, kFinaleOrder + 3);
    const double patternSeconds = 64.0 * m->spd * 2.5 / m->bpm;
    EXPECT_GE(patternSeconds, 7.0);
    EXPECT_LE(patternSeconds, 8.0);
    for (int o = 0; o < m->len; ++o) {
        const bool breakOrder = o >= kFirstBreakOrder && o < kFinaleOrder;
        if (!breakOrder) {
            EXPECT_EQ(song.rowsAt(o), 64) << "order " << o;
        }
    }
    for (int k = 0; k < kTimelineLength; ++k) {
        const int order = kTimelineKeys[k] >> 8, row = kTimelineKeys[k] & 0xFF;
        ASSERT_LT(order, m->len) << std::hex << kTimelineKeys[k];
        EXPECT_LT(row, song.rowsAt(order)) << "no row for key " << std::hex << kTimelineKeys[k];
    }
    // The tones are 16-bit, only drums and effects 8-bit; an instrument with a loop either holds
    // at a sustain point until key off or falls to silence, and there are sustained ones.
    int sustained = 0;
    std::set<int> pannings;
    for (int i = 0; i < m->ins; ++i) {
        const xmp_instrument& ins = m->xxi[i];
        bool looped = false;
        for (int s = 0; s < ins.nsm; ++s) {
            const xmp_sample& smp = m->xxs[ins.sub[s].sid];
            if (i + 1 >= instBass) {
                EXPECT_TRUE(smp.flg & XMP_SAMPLE_16BIT) << ins.name;
            }
            looped = looped || (smp.flg & XMP_SAMPLE_LOOP);
            pannings.insert(ins.sub[s].pan);
        }
        if (looped) {
            ASSERT_TRUE(ins.aei.flg & XMP_ENVELOPE_ON) << ins.name;
            const bool fallsSilent = ins.aei.data[2 * (ins.aei.npt - 1) + 1] == 0;
            sustained += !fallsSilent;
            EXPECT_TRUE(fallsSilent || (ins.aei.flg & XMP_ENVELOPE_SUS)) << ins.name << " rings on for ever";
        }
    }
    EXPECT_GE(sustained, 4) << "bass, pad, strings and lead sustain";
    EXPECT_GE(pannings.size(), 4u) << "samples sit at different places in the stereo field";
}

TEST(Song, EveryInstrumentIsPlayed)
{
    LoadedSong song(composedBytes());
    ASSERT_NE(song.mod, nullptr);
    std::set<int> played;
    for (int o = 0; o < song.mod->len; ++o)
        for (int r = 0; r < song.rowsAt(o); ++r)
            for (int c = 0; c < song.mod->chn; ++c)
                if (song.event(o, r, c).ins)
                    played.insert(song.event(o, r, c).ins);
    // Instrument numbers in events start at 1, with 0 for none, while libxmp's table starts at 0;
    // hence the `i - 1` below.
    EXPECT_EQ(song.mod->ins, int(instCount));
    for (int i = 1; i <= song.mod->ins; ++i)
        EXPECT_TRUE(played.count(i)) << song.mod->xxi[i - 1].name << " is never played";
}

TEST(Song, PitchedNotesStayInTheirSectionsMinorKey)
{
    // The sections' keys: A minor, B minor from order 18, C minor from 20, A minor again for
    // the finale. Allowed: the natural minor scale and its raised seventh.
    const struct {
        int firstOrder, lastOrder, tonic;  // tonic as a pitch class, C = 0
    } keys[] = {{0, 17, 9}, {18, 19, 11}, {20, 24, 0}, {kFinaleOrder, kSongOrders - 1, 9}};
    // Semitones above the tonic: 10 is the natural seventh and 11 the raised one.
    const int scale[8] = {0, 2, 3, 5, 7, 8, 10, 11};
    const XmModule m = composeSong();
    int checked = 0;
    for (const auto& k : keys)
        for (int o = k.firstOrder; o <= k.lastOrder; ++o) {
            const XmPattern& p = m.patterns[m.orders[size_t(o)]];
            for (const XmCell& c : p.cells) {
                if (c.note == 0 || c.note == kXmNoteOff || c.instrument < instBass)
                    continue;  // drums and key offs
                // Note 1 is a C, so (note - 1) % 12 is the pitch class. In A minor (tonic 9) note
                // 49 is a C: 0 - 9 + 12 = 3, the minor third. Adding 12 keeps the remainder from
                // going negative.
                const int degree = ((c.note - 1) % 12 - k.tonic + 12) % 12;
                EXPECT_TRUE(std::find(scale, scale + 8, degree) != scale + 8)
                    << "order " << o << ": note " << int(c.note) << " of instrument " << int(c.instrument)
                    << " is off the key";
                ++checked;
            }
        }
    // Keeps the test from passing because the filter above let hardly any notes through.
    EXPECT_GT(checked, 1000);
}

}  // namespace
