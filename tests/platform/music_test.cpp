// Tests of the music layer over the offline backend: loading, refusals, heard position, looping, pauses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "platform/common/player.h"
#include "platform/music.h"
#include "platform/offline/offline.h"
#include "platform/window.h"
#include "tests/support/test_module.h"

namespace {

// Tests that pass the same name share one file in the temporary directory, so loop cases write
// over the fixture of the case before. The prefix keeps these names apart from other files there.
std::string fixturePath(const std::string& name) { return ::testing::TempDir() + "quell_platform_" + name; }

// A failed write is recorded with EXPECT, since a function that returns a value cannot use ASSERT.
// The path comes back either way, and the load that follows then fails in the calling test.
std::string writeFixture(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = fixturePath(name);
    EXPECT_TRUE(testmodule::writeFile(path, bytes)) << path;
    return path;
}

// Replaces the old contents of bytes. A file that cannot be opened leaves the stream in the fail
// state without end-of-file, so the result is false and bytes ends up empty; an empty file that
// opens gives true.
bool readWholeFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

// What a frame of the show does to time and music: the flip moves the clock, the next pass polls.
void stepFrame()
{
    // The clock has to move before the poll, because the poll renders up to the time it reads.
    // Swapped, every position checked after a step would lag one frame.
    offlineAdvanceFrame();
    musicPoll();
}

struct Position {
    uint32_t order, row;
    bool operator==(const Position&) const = default;
};

// Lets the failure messages of the comparisons show order and row instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Position& p)
{
    return out << "(order " << p.order << ", row " << p.row << ")";
}

// For handles that must be live: a refused status is recorded as a failure. The pattern number is
// dropped, because the tests tell places apart by order and row alone.
Position statusOf(MusicPlayHandle handle)
{
    PlayStatus status{};
    EXPECT_TRUE(musicGetPlayStatus(handle, &status));
    return Position{status.position, status.row};
}

// Where a song of equal patterns, played from the start and looping to order 0, is once `heard`
// frames have been heard: the row of the last heard frame.
Position expectedPosition(uint64_t heard, uint64_t rowFrames, uint32_t rows, uint32_t orders)
{
    // The last heard frame has index heard - 1, so a row lasts until its final frame has been
    // heard. With rows of 2,880 frames, 8 rows and 3 orders, heard = 69,120 gives row index 23,
    // which is order 2 row 7; one frame more gives 24, which wraps to order 0 row 0. The test for
    // zero keeps the unsigned subtraction from wrapping round.
    const uint64_t rowIndex = heard > 0 ? (heard - 1) / rowFrames : 0;
    return Position{static_cast<uint32_t>((rowIndex / rows) % orders), static_cast<uint32_t>(rowIndex % rows)};
}

class MusicTest : public ::testing::Test {
protected:
    // Runs even when a failed ASSERT has left the test body early, so the next test starts from a
    // reset backend whatever settings this one used.
    void TearDown() override { offlineReset(); }
};

TEST_F(MusicTest, ReportsThePositionOfTheAudioBeingHeard)
{
    struct Case {
        int fps;
        uint32_t leadMs;  // queued ahead of what is heard
        int bpm;
    };
    // The cases vary the frame length, the queue and the tempo. At 144 fps a frame is no whole
    // number of milliseconds, and at bpm 137 a tick is no whole number of audio frames, so
    // rounding that builds up would show as a wrong row.
    const Case cases[] = {{60, 0, 125}, {60, 120, 125}, {50, 35, 137}, {144, 10, 125}};
    constexpr uint32_t kOrders = 3, kRows = 8, kSpeed = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE("fps " + std::to_string(c.fps) + ", lead " + std::to_string(c.leadMs) + " ms, bpm " +
                     std::to_string(c.bpm));
        const std::string path =
            writeFixture("heard.xm", testmodule::buildXm(testmodule::distinctRowsSong(kOrders, kRows, kSpeed, c.bpm)));
        OfflineSettings settings;
        settings.framesPerSecond = c.fps;
        settings.audioLeadMs = c.leadMs;
        offlineReset(settings);
        ASSERT_TRUE(musicInit());
        MusicModule* module = musicLoadModule(path.c_str());
        ASSERT_NE(module, nullptr) << playerLoadLog();
        const MusicPlayHandle handle = musicPlayModule(module, true);
        ASSERT_NE(handle, 0u);

        const uint64_t rowFrames = testmodule::framesForTicks(kSpeed, c.bpm);
        // At bpm 125 this is 2,880 * 8 * 3 = 69,120 frames, or 1.44 s of song.
        const uint64_t songFrames = rowFrames * kRows * kOrders;
        bool wrapped = false;
        Position previous{0, 0};
        // This poll at clock 0 fills the queue, so the first pass of the loop already finds the
        // lead rendered: 120 ms are 5,760 frames with nothing heard yet.
        musicPoll();
        // Runs for one and a half songs of heard audio, so the return to order 0 falls well inside
        // the loop instead of at its edge.
        for (int64_t frame = 0; offlineClockNow * kMusicFramesPerMs < songFrames * 3 / 2; ++frame) {
            const uint64_t heard = static_cast<uint64_t>(offlineClockNow) * kMusicFramesPerMs;
            // What is rendered runs ahead of what is heard by exactly the queued amount.
            ASSERT_EQ(playerFramesRendered(), heard + c.leadMs * kMusicFramesPerMs) << "frame " << frame;
            const Position now = statusOf(handle);
            ASSERT_EQ(now, expectedPosition(heard, rowFrames, kRows, kOrders)) << "frame " << frame;
            // Needs the position of the pass before, so previous is updated only afterwards. A row
            // lasts several display frames in each case, so the step from the last order to order
            // 0 cannot fall between two readings.
            wrapped = wrapped || (previous.order == kOrders - 1 && now.order == 0);
            previous = now;
            stepFrame();
        }
        EXPECT_TRUE(wrapped) << "the return to order 0 was never reported";
        musicStopModule(handle);
        musicFreeModule(module);
    }
}

TEST_F(MusicTest, LoopsTheWayTheModuleSays)
{
    // Each case plays the same four orders and differs only in what decides where the song goes
    // after the last one.
    struct Case {
        const char* name;
        int restart;         // restart position stored in the module
        int jumpTo;          // -1, or a position jump on the last row of the last order
        bool loop;           // loop flag given to musicPlayModule
        uint32_t afterLast;  // order reported once the last order has played; kEnded: the song ended there
    };
    // The song has orders 0 to 3, so 99 cannot be mistaken for an order that was reported.
    constexpr uint32_t kEnded = 99;
    const Case cases[] = {
        {"wrap to order 0", 0, -1, true, 0},
        {"restart position", 1, -1, true, 1},
        {"jump on the last row", 0, 2, true, 2},
        {"no loop", 0, -1, false, kEnded},
    };
    constexpr uint32_t kOrders = 4, kRows = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testmodule::Song song = testmodule::distinctRowsSong(kOrders, kRows, 3, 125);
        song.restart = c.restart;
        if (c.jumpTo >= 0) {
            testmodule::Cell& cell = song.patterns[kOrders - 1].cells[(kRows - 1) * song.channels + 1];
            // Cells are stored row after row with one cell per channel, so this is the second
            // channel of the last row in the last order. The jump to order 2 should give the
            // sequence 0, 1, 2, 3, 2, which neither a wrap nor a restart position of 0 would.
            cell.effect = testmodule::kEffectJump;
            cell.param = static_cast<uint8_t>(c.jumpTo);
        }
        const std::string path = writeFixture("loop.xm", testmodule::buildXm(song));
        offlineReset();
        MusicModule* module = musicLoadModule(path.c_str());
        ASSERT_NE(module, nullptr);
        const MusicPlayHandle handle = musicPlayModule(module, c.loop);

        // Keeps changes of order only, starting from order 0, where the song begins. With a
        // restart position of 1 the list begins 0, 1, 2, 3, 1.
        std::vector<uint32_t> orders{0};
        // A pass through the song takes 16 rows of 60 ms, 0.96 s, and 100 frames at 60 fps take
        // about 1.67 s. That leaves time to see where a looping song goes and that a song without
        // a loop stays put.
        for (int frame = 0; frame < 100; ++frame) {
            stepFrame();
            const Position now = statusOf(handle);
            if (now.order != orders.back()) {
                orders.push_back(now.order);
            }
        }
        // Fatal, because the loop below indexes the first kOrders entries.
        ASSERT_GE(orders.size(), kOrders);
        for (uint32_t i = 0; i < kOrders; ++i) {
            EXPECT_EQ(orders[i], i);
        }
        if (c.afterLast == kEnded) {
            EXPECT_EQ(orders.size(), kOrders) << "a song without loop went on";
            EXPECT_TRUE(playerFinished());
            // A song that has ended still answers for its handle and stays on its last row instead
            // of falling back to the start.
            EXPECT_EQ(statusOf(handle), (Position{kOrders - 1, kRows - 1}));
        } else {
            ASSERT_GT(orders.size(), kOrders);
            EXPECT_EQ(orders[kOrders], c.afterLast);
        }
        musicFreeModule(module);
    }
}

// Opens `path` for writing once `seconds` have passed without done(): a load that waits on the
// FIFO at `path` is released (and the test learns it waited) instead of hanging the test for good.
class FifoRelease {
public:
    // The thread takes its own copy of path, so it does not depend on how long the caller's string
    // lives.
    FifoRelease(const std::string& path, int seconds)
        : watcher([this, path, seconds] {
              std::unique_lock<std::mutex> lock(mutex);
              // Returns false only if finished is still unset when the time is up. The predicate
              // also covers a spurious wake-up and a done() that came before the thread began to
              // wait.
              if (!wake.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished; })) {
                  // Set before the open is tried, so done() reports the timeout even when the open
                  // fails.
                  released = true;
                  // A non-blocking open for writing fails at once when nobody reads the FIFO, so
                  // the watcher itself cannot hang here. If a load is blocked opening the other
                  // end, this open lets it go on, and the close then gives it end-of-file.
                  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      close(fd);
                  }
              }
          })
    {}
    ~FifoRelease() { done(); }
    bool done()  // true when the FIFO had to be released
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        wake.notify_one();
        // The tests call done() themselves and the destructor calls it again; the second call
        // finds the thread already joined and just returns the same answer.
        if (watcher.joinable()) {
            watcher.join();
        }
        // Read after the join, when the watcher can no longer change it.
        return released;
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
    std::atomic<bool> released{false};
    // Declared last because members are built in order of declaration: the thread starts at once
    // and uses the mutex, the condition variable and both flags.
    std::thread watcher;
};

TEST_F(MusicTest, SongCutShortIsDamagedAndTheWholeOneIsNot)
{
    // libopenmpt loads the show's own song cut anywhere past its header without a word.
    std::vector<uint8_t> song;
    ASSERT_TRUE(readWholeFile(QUELL_RUN_DIR "/question.xm", &song)) << "the build did not write question.xm";
    // The cuts below take up to 5,000 bytes from the front, so the song must be at least that
    // long; the bound also catches a build that wrote only a fragment.
    ASSERT_GT(song.size(), 400000u);
    std::vector<uint8_t> padded = song;
    padded.insert(padded.end(), 100, 0);
    // keep must not exceed the size of the song, as the end iterator is formed without a check.
    const auto cut = [&song](size_t keep) { return std::vector<uint8_t>(song.begin(), song.begin() + keep); };
    // Loading and damage are separate answers: a file cut past its header still loads but is
    // reported, while one cut inside the header does not load and leaves no damage text.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
        bool damaged;
    };
    const Case cases[] = {
        {"whole", song, true, false},
        {"trailing bytes after the last sample", padded, true, false},
        {"a fixture module", testmodule::buildXm(testmodule::distinctRowsSong(3, 4, 3)), true, false},
        {"song header only, every pattern missing", cut(336), true, true},
        {"cut inside the patterns", cut(5000), true, true},
        {"cut inside the sample data", cut(song.size() / 2), true, true},
        {"last sample one byte short", cut(song.size() - 1), true, true},
        {"cut inside the song header", cut(100), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFixture("cut.xm", c.bytes);
        MusicModule* module = playerLoad(path.c_str());
        EXPECT_EQ(module != nullptr, c.loads);
        const std::string damage = playerLoadDamage();
        if (c.damaged) {
            // Compares the text only up to the file's own length, which is known here; the full
            // length is worked out by the player from the headers.
            EXPECT_NE(damage.find("cut short: the file ends after " + std::to_string(c.bytes.size()) + " of the "),
                      std::string::npos)
                << damage;
        } else {
            EXPECT_EQ(damage, "");
        }
        playerFree(module);
    }
}

TEST_F(MusicTest, SongSearchPrefersACleanFile)
{
    // Each fixture is told apart by its length: 2 to 5 orders of 8 rows.
    const auto song = [](uint32_t orders) { return testmodule::buildXm(testmodule::distinctRowsSong(orders, 8, 3)); };
    // Dropping the last byte is the smallest damage: the module still loads, but its last sample
    // is one byte short.
    const auto shortened = [](std::vector<uint8_t> bytes) {
        bytes.pop_back();
        return bytes;
    };
    const std::string cleanA = writeFixture("clean_a.xm", song(2));
    const std::string cleanB = writeFixture("clean_b.xm", song(3));
    // Keeps the intact bytes, because the expected report needs the full length as well as the
    // shortened one.
    const std::vector<uint8_t> damagedBytes = song(4);
    const std::string damagedA = writeFixture("damaged_a.xm", shortened(damagedBytes));
    const std::string damagedB = writeFixture("damaged_b.xm", shortened(song(5)));
    const std::string missing = fixturePath("missing.xm");
    std::remove(missing.c_str());
    // The player is asked for the length of the song it has started, not of a given module, so the
    // start has to come first.
    const auto seconds = [](MusicModule* module) {
        playerStart(module, false);
        return playerSongSeconds();
    };
    const auto secondsOf = [&seconds](const std::string& path) {
        MusicModule* module = playerLoad(path.c_str());
        const double s = seconds(module);
        playerFree(module);
        return s;
    };
    // The report names the first damaged file only: with damagedA and damagedB both passed over,
    // damagedB is not mentioned.
    const std::string damageA = "the song '" + damagedA + "' is damaged (cut short: the file ends after " +
                                std::to_string(damagedBytes.size() - 1) + " of the " +
                                std::to_string(damagedBytes.size()) + " bytes its headers describe)";
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string played;  // "" for none
        std::string report;
    };
    const Case cases[] = {
        {"a clean file later wins over a damaged one",
         {damagedA, cleanB},
         cleanB,
         damageA + "; playing '" + cleanB + "' instead"},
        {"past a missing and two damaged ones",
         {missing, damagedA, damagedB, cleanA},
         cleanA,
         damageA + "; playing '" + cleanA + "' instead"},
        {"only damaged ones: the first",
         {missing, damagedA, damagedB},
         damagedA,
         damageA + "; playing it all the same"},
        {"the first clean one", {cleanA, damagedB, cleanB}, cleanA, ""},
        {"past a missing one", {missing, cleanB}, cleanB, ""},
        {"none loads", {missing, missing}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> names;
        for (const std::string& file : c.files) {
            names.push_back(file.c_str());
        }
        // Starts with text so that the cases expecting an empty report prove that the call clears
        // it.
        std::string report = "left over";
        MusicModule* module = playerLoadPreferClean(names.data(), static_cast<int>(names.size()), &report);
        EXPECT_EQ(report, c.report);
        if (c.played.empty()) {
            EXPECT_EQ(module, nullptr);
            continue;
        }
        ASSERT_NE(module, nullptr);
        // The length is the fingerprint of the file chosen: 2 orders of 8 rows at 60 ms last 0.96
        // s, 4 orders 1.92 s. It is read and the module freed before secondsOf() starts another
        // song in the same player.
        const double played = seconds(module);
        playerFree(module);
        EXPECT_EQ(played, secondsOf(c.played));
    }
}

TEST_F(MusicTest, RefusesFilesItCannotPlayAndAcceptsNullHandles)
{
    std::vector<uint8_t> randomBytes(5000);
    // A fixed seed makes the bytes the same in every run. The arithmetic wraps at 32 bits by
    // design, and the top byte is taken because the low bits of such a generator repeat after
    // short periods.
    uint32_t seed = 20240611;
    for (uint8_t& byte : randomBytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    const std::vector<uint8_t> whole = testmodule::buildXm(testmodule::distinctRowsSong(2));
    const std::vector<uint8_t> headerOnly(whole.begin(), whole.begin() + 60);
    const std::vector<uint8_t> empty;
    const auto file = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::remove(fixturePath(name).c_str());
        return writeFixture(name, bytes);
    };
    // Clears whatever an earlier run left at the path, directory or file, since mkdir, mkfifo and
    // bind all fail on a name that exists.
    const auto fresh = [](const std::string& name) {
        const std::string path = fixturePath(name);
        std::remove(path.c_str());
        rmdir(path.c_str());
        return path;
    };
    // A module over the size limit: a real module with its tail padded (sparse, so cheap) past it.
    const std::string tooLarge = file("too_large.xm", whole);
    // One byte over the limit, so the refusal is tested right at its edge.
    EXPECT_EQ(truncate(tooLarge.c_str(), static_cast<off_t>(kPlayerMaxFileBytes + 1)), 0);
    const std::string directory = fresh("directory.xm");
    EXPECT_EQ(mkdir(directory.c_str(), 0700), 0);
    const std::string fifo = fresh("fifo.xm");
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = fresh("socket.xm");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, which leaves room for the terminating zero that strcpy writes.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    EXPECT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener, 1), 0);

    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"missing", fresh("missing.xm")},
        {"empty", file("empty.xm", empty)},
        {"random bytes", file("random.xm", randomBytes)},
        {"header only", file("header_only.xm", headerOnly)},
        {"over the size limit", tooLarge},
        {"directory", directory},
        {"FIFO without a writer", fifo},
        {"endless device", "/dev/zero"},
        {"empty device", "/dev/null"},
        {"socket", socketPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        offlineReset();
        // Armed before the load and for each case, so a load that blocks on the FIFO shows up as a
        // failure after 10 s. For the other paths the watcher merely waits until done() ends it.
        FifoRelease release(fifo, 10);
        MusicModule* module = musicLoadModule(c.path.c_str());
        EXPECT_FALSE(release.done()) << "the load waited on a FIFO";
        EXPECT_EQ(module, nullptr);

        // What the start passes on after such a failure is nothing to play.
        const MusicPlayHandle handle = musicPlayModule(module, true);
        EXPECT_EQ(handle, 0u);
        // Three different values, so a refused status call that wrote to any field, or mixed them
        // up, would show in the checks after the loop.
        PlayStatus status{7, 8, 9};
        for (int frame = 0; frame < 5; ++frame) {
            stepFrame();
            EXPECT_FALSE(musicGetPlayStatus(handle, &status));
        }
        EXPECT_EQ(status.position, 7u);
        EXPECT_EQ(status.pattern, 8u);
        EXPECT_EQ(status.row, 9u);
        musicStopModule(handle);
        musicFreeModule(module);
        musicClose();
        EXPECT_EQ(offlineCounters.audioFrames, 0);
    }
    close(listener);
    for (const std::string& path : {tooLarge, fifo, socketPath}) {
        std::remove(path.c_str());
    }
    rmdir(directory.c_str());
}

TEST_F(MusicTest, StoppedAndReplacedHandlesLeaveTheStatusAlone)
{
    const std::string path = writeFixture("handles.xm", testmodule::buildXm(testmodule::distinctRowsSong(2, 4, 3)));
    offlineReset();
    MusicModule* module = musicLoadModule(path.c_str());
    ASSERT_NE(module, nullptr);
    const MusicPlayHandle first = musicPlayModule(module, true);
    // Ten frames are about 166 ms, which is row 2. The song has therefore left the start, and
    // finding the second handle at order 0 row 0 proves a real restart.
    for (int frame = 0; frame < 10; ++frame) {
        stepFrame();
    }
    const MusicPlayHandle second = musicPlayModule(module, true);  // starts it again from the top
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    PlayStatus status{5, 5, 5};
    // Starting the module again makes the first handle stale, although the same module is still
    // playing.
    EXPECT_FALSE(musicGetPlayStatus(first, &status));
    EXPECT_EQ(status.position, 5u);
    EXPECT_EQ(status.row, 5u);
    EXPECT_EQ(statusOf(second), (Position{0, 0}));

    musicStopModule(second);
    EXPECT_FALSE(musicGetPlayStatus(second, &status));
    EXPECT_EQ(status.row, 5u);
    musicFreeModule(module);
    musicFreeModule(nullptr);
}

TEST_F(MusicTest, DamagedModuleThatLoadsStillPlays)
{
    const std::vector<uint8_t> whole = testmodule::buildXm(testmodule::distinctRowsSong(3, 4, 3));
    struct Case {
        const char* name;
        size_t keep;  // bytes of the module kept
    };
    // One cut leaves the patterns whole and shortens a sample; the other comes after the header
    // but loses pattern data.
    const Case cases[] = {{"sample data cut short", whole.size() - 100}, {"cut inside the patterns", 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            writeFixture("damaged.xm", std::vector<uint8_t>(whole.begin(), whole.begin() + c.keep));
        offlineReset();
        MusicModule* module = musicLoadModule(path.c_str());
        ASSERT_NE(module, nullptr);
        EXPECT_NE(std::string(playerLoadDamage()).find("cut short"), std::string::npos) << playerLoadDamage();
        const MusicPlayHandle handle = musicPlayModule(module, true);
        ASSERT_NE(handle, 0u);
        for (int frame = 0; frame < 40; ++frame) {
            stepFrame();
        }
        // 40 frames at 60 fps are 32,000 audio frames: past the first row of order 1 in the intact layout.
        const Position now = statusOf(handle);
        // Asks only for progress, because a cut file may not keep the row layout of the whole one.
        EXPECT_TRUE(now.order > 0 || now.row > 0) << now;
        EXPECT_GT(offlineCounters.audioFrames, 0);
        musicFreeModule(module);
    }
}

TEST_F(MusicTest, HandsTheHeardAudioOutUnlessThereIsNoDevice)
{
    const std::string path = writeFixture("audio.xm", testmodule::buildXm(testmodule::distinctRowsSong(3, 4, 3)));
    for (const bool noDevice : {false, true}) {
        SCOPED_TRACE(noDevice ? "no audio device" : "audio device");
        uint64_t handed = 0;
        int peak = 0;
        OfflineSettings settings;
        settings.noAudioDevice = noDevice;
        settings.onAudio = [&](const int16_t* samples, uint32_t frames) {
            handed += frames;
            // The count is in frames, and each holds a left and a right sample, hence twice as
            // many values.
            for (uint32_t i = 0; i < frames * 2; ++i) {
                // Widened to int before abs, so that -32768 has a positive counterpart.
                peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
            }
        };
        offlineReset(settings);
        // Without a device the call reports false, yet loading, playing and the position must go
        // on just the same, driven by the clock.
        EXPECT_EQ(musicInit(), !noDevice);
        MusicModule* module = musicLoadModule(path.c_str());
        const MusicPlayHandle handle = musicPlayModule(module, true);
        for (int frame = 0; frame < 30; ++frame) {
            stepFrame();
        }
        // Frame 30 reads 500 ms: in lockstep 24,000 frames are rendered, rows of 2,880 frames: row 8.
        EXPECT_EQ(playerFramesRendered(), 24000u);
        // The last of 24,000 heard frames lies in row index 23,999 / 2,880 = 8, and with 4 rows to
        // a pattern that is order 2 row 0.
        EXPECT_EQ(statusOf(handle), (Position{2, 0}));
        EXPECT_EQ(handed, noDevice ? 0u : 24000u);
        if (!noDevice) {
            EXPECT_GT(peak, 1000) << "the fixture's tone is missing from the audio";
        }
        musicClose();
        musicFreeModule(module);
    }
}

// A song whose tick length changes twice (bpm 125, 150 from order 1, 97 from order 2, speed 2
// from order 2 row 5) and that ends without a loop: every boundary that the renderer counts.
testmodule::Song tempoChangeSong()
{
    testmodule::Song song = testmodule::distinctRowsSong(3, 8, 3, 125);
    // Changes only the effect of the second channel's cell and leaves the rest of the cell as the
    // fixture made it.
    auto setEffect = [&](int pattern, int row, uint8_t effect, uint8_t param) {
        testmodule::Cell& cell = song.patterns[pattern].cells[row * song.channels + 1];
        cell.effect = effect;
        cell.param = param;
    };
    // In an XM module this one effect sets two things: a parameter below 32 is the number of ticks
    // per row, a larger one the tempo. So 150 and 97 are tempos and the 2 further down is a speed.
    setEffect(1, 0, testmodule::kEffectSpeed, 150);
    setEffect(2, 0, testmodule::kEffectSpeed, 97);
    setEffect(2, 5, testmodule::kEffectSpeed, 2);
    return song;
}

TEST_F(MusicTest, UnheardSongKeepsEveryPositionOfTheHeardOne)
{
    // Nobody hears the song without a callback or without a device; it is then rendered more
    // cheaply, but frame by frame it must be where the heard song is, up to and past its end.
    const std::string path = writeFixture("unheard.xm", testmodule::buildXm(tempoChangeSong()));
    // All that a frame can show of the song, compared as a whole, so a drift in any one of the
    // four values fails.
    struct Step {
        Position position;
        uint64_t rendered;
        int64_t counted;
        bool finished;
        bool operator==(const Step&) const = default;
    };
    struct Case {
        const char* name;
        bool callback;
        bool noDevice;
        uint32_t leadMs;
    };
    // The order matters: the first case with a given lead becomes the reference for the later
    // ones, so each heard case has to stand before its unheard counterparts.
    const Case cases[] = {
        {"heard", true, false, 0},        {"no callback", false, false, 0},        {"no device", true, true, 0},
        {"heard, lead", true, false, 70}, {"no callback, lead", false, false, 70},
    };
    std::vector<Step> heard[2];  // the heard runs, without and with a lead
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t handed = 0;
        OfflineSettings settings;
        settings.noAudioDevice = c.noDevice;
        settings.audioLeadMs = c.leadMs;
        if (c.callback) {
            settings.onAudio = [&](const int16_t*, uint32_t frames) { handed += frames; };
        }
        offlineReset(settings);
        // The result is not checked, as it is false by design in the case without a device.
        musicInit();
        MusicModule* module = musicLoadModule(path.c_str());
        ASSERT_NE(module, nullptr);
        const MusicPlayHandle handle = musicPlayModule(module, false);
        std::vector<Step> steps;
        // 120 frames are 2 s and the song lasts about 1.4 s, so the comparison covers the end and
        // a stretch after it, with or without the lead.
        for (int frame = 0; frame < 120; ++frame) {
            stepFrame();
            steps.push_back({statusOf(handle), playerFramesRendered(), offlineCounters.audioFrames, playerFinished()});
        }
        ASSERT_TRUE(steps.back().finished) << "the fixture song should have ended";
        // By now the song is over and the queue has drained, so all that was rendered has been
        // handed out.
        EXPECT_EQ(handed, c.callback && !c.noDevice ? steps.back().rendered : 0u);
        std::vector<Step>& reference = heard[c.leadMs > 0 ? 1 : 0];
        if (reference.empty()) {
            reference = steps;
        } else {
            for (size_t i = 0; i < steps.size(); ++i) {
                ASSERT_EQ(steps[i], reference[i])
                    << "frame " << i << ": " << steps[i].position << " against " << reference[i].position;
            }
        }
        musicFreeModule(module);
    }
}

TEST_F(MusicTest, HeardAgainAfterAnUnheardStretchSoundsAsLoaded)
{
    // The muting of an unheard stretch must not stay: once heard again the song sounds as
    // if it had been heard all along, but for the 16-bit dither noise (libopenmpt dithers only
    // what it hands out as 16 bits, so the two runs' dither differs by then).
    const std::string path = writeFixture("again.xm", testmodule::buildXm(tempoChangeSong()));
    constexpr uint64_t kFrames = 40000;
    constexpr uint64_t kUnheard = 20000;
    static std::vector<int16_t>* target = nullptr;  // where the sink collects; a sink takes no captures
    const PlayerSink sink = [](const int16_t* samples, uint32_t frames) {
        // Counts are in frames, so the length is multiplied by the channels to get samples.
        target->insert(target->end(), samples, samples + frames * kMusicChannels);
    };
    std::vector<int16_t> always;
    std::vector<int16_t> again;
    target = &always;
    MusicModule* module = playerLoad(path.c_str());
    ASSERT_NE(module, nullptr);
    playerStart(module, true);
    playerRenderUntil(kFrames, sink);
    playerFree(module);

    target = &again;
    module = playerLoad(path.c_str());
    ASSERT_NE(module, nullptr);
    playerStart(module, true);
    // A null sink makes this the unheard stretch; the song still has to advance by the full 20,000
    // frames.
    playerRenderUntil(kUnheard, nullptr);
    EXPECT_EQ(playerFramesRendered(), kUnheard);
    playerRenderUntil(kFrames, sink);
    playerFree(module);

    ASSERT_EQ(always.size(), kFrames * kMusicChannels);
    ASSERT_EQ(again.size(), (kFrames - kUnheard) * kMusicChannels);
    // The first few hundred frames after the switch still carry the unheard stretch's voice history.
    constexpr uint64_t kSettle = 2000;
    int worst = 0;
    int peak = 0;
    for (size_t i = kSettle * kMusicChannels; i < again.size(); ++i) {
        // again begins where the unheard stretch ended, so its index is shifted by that stretch.
        // With two channels, i = 4,000 is frame 2,000 of again and frame 22,000 of always. The
        // compared part also holds the tempo change at frame 23,040.
        const int sample = always[kUnheard * kMusicChannels + i];
        worst = std::max(worst, std::abs(again[i] - sample));
        peak = std::max(peak, std::abs(sample));
    }
    // Measured on the run heard throughout, so that two silent recordings cannot pass as equal.
    ASSERT_GT(peak, 1000) << "the fixture's tone is missing";
    // The allowance of 2 is for the differing dither; a module left muted would differ by about
    // the peak.
    EXPECT_LE(worst, 2) << "the module stayed muted";
}

TEST_F(MusicTest, InactiveStretchPausesTheSong)
{
    const std::string path = writeFixture("pause.xm", testmodule::buildXm(testmodule::distinctRowsSong(4, 8, 3)));
    OfflineSettings settings;
    // After frame 10 the window is inactive for 5,000 ms of clock time.
    settings.events.push_back(OfflineEvent{10, OfflineEventKind::inactive, {}, 5000});
    settings.stopAfterFrames = 20;
    settings.stopKind = OfflineStopKind::quit;
    offlineReset(settings);
    MusicModule* module = musicLoadModule(path.c_str());
    const MusicPlayHandle handle = musicPlayModule(module, true);

    // The passes of the main loop: poll, then an event, a frame, or a wait while inactive.
    bool active = true;
    for (;;) {
        musicPoll();
        InputEvent event{};
        // Events are drained before anything else: a pass that gets one neither shows a frame nor
        // waits, so a change of activity takes effect before the next frame.
        if (inputPoll(&event)) {
            if (event.kind == InputKind::quit) {
                break;
            }
            if (event.kind == InputKind::activate) {
                active = event.code != 0;
            }
        } else if (active) {
            offlineAdvanceFrame();
        } else {
            // While inactive no frame is shown to move the clock, so the wait has to do it;
            // without it the loop would not end.
            inputWait();
        }
    }
    EXPECT_EQ(offlineFrame, 20);
    // 20 frames at 60 fps are 333 ms, on top of the 5,000 ms pause.
    EXPECT_EQ(offlineClockNow, 5000u + 333u);
    // The song heard 333 ms (row 5 of order 0), not the 5.3 s that passed on the clock.
    EXPECT_EQ(playerFramesRendered(), 333u * kMusicFramesPerMs);
    // 333 ms are 15,984 frames, and 15,983 / 2,880 gives row 5. Had the pause been played, the
    // song would stand at order 3 row 0.
    EXPECT_EQ(statusOf(handle), (Position{0, 5}));
    musicFreeModule(module);
}

}  // namespace
