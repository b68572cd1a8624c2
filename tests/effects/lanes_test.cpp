// The lane helpers' generic forms against the instructions they stand for, every lane, every index value, aliased outputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "effects/lanes.h"

namespace {

// The cases of every helper: case c puts index value (c + 37 i) mod 256 in lane i, so that each
// lane meets all 256 values, those with the top bit set among them, over the 256 cases; the
// tables and pictures take bytes that differ from lane to lane and case to case.
constexpr int kCases = 256;

template <typename V>
QO_LOOP_BODY void caseIndex(int c, V& out)
{
    for (int i = 0; i < static_cast<int>(sizeof(V)); ++i)
        out[i] = static_cast<uint8_t>(c + 37 * i);
}
template <typename V>
QO_LOOP_BODY void caseBytes(int c, V& out)
{
    for (int i = 0; i < static_cast<int>(sizeof(V)); ++i)
        out[i] = static_cast<uint8_t>(c * 151 + i * 97 + 13);
}

// Each run writes its results one after the other into results; generic picks the generic form.
// The shuffle three ways: its output apart, over the table, and over the index.
template <typename V, bool generic>
QO_LOOP_BODY void runShuffleOrZero(uint8_t* results)
{
    for (int c = 0; c < kCases; ++c) {
        V table, index;
        caseBytes(c, table);
        caseIndex(c, index);
        V apart, overTable = table, overIndex = index;
        if constexpr (generic) {
            genericShuffleOrZero(table, index, apart);
            genericShuffleOrZero(overTable, index, overTable);
            genericShuffleOrZero(table, overIndex, overIndex);
        } else {
            shuffleOrZero(table, index, apart);
            shuffleOrZero(overTable, index, overTable);
            shuffleOrZero(table, overIndex, overIndex);
        }
        for (const V* v : {&apart, &overTable, &overIndex}) {
            std::memcpy(results, v, sizeof(V));
            results += sizeof(V);
        }
    }
}

// Dimming every byte value in every lane, its output apart and over its input.
template <typename V, bool generic>
QO_LOOP_BODY void runDimmedBytes(uint8_t* results)
{
    for (int c = 0; c < kCases; ++c) {
        V in;
        caseIndex(c, in);
        V apart, over = in;
        if constexpr (generic) {
            genericDimmedBytes(in, apart);
            genericDimmedBytes(over, over);
        } else {
            dimmedBytes(in, apart);
            dimmedBytes(over, over);
        }
        std::memcpy(results, &apart, sizeof(V));
        std::memcpy(results + sizeof(V), &over, sizeof(V));
        results += 2 * sizeof(V);
    }
}

// The zero test of a vector with one bit set (case c: lane c mod 32, bit c / 32), then of zeros.
template <bool generic>
QO_LOOP_BODY void runAllBytesZero(uint8_t* results)
{
    for (int c = 0; c <= kCases; ++c) {
        U8x32 a{};
        if (c < kCases)
            a[c % 32] = static_cast<uint8_t>(1 << (c / 32));
        if constexpr (generic)
            results[c] = genericAllBytesZero(a);
        else
            results[c] = allBytesZero(a);
    }
}

// The broadcast load and the split store: each case's 32 bytes loaded and stored, the two
// halves stored to places of their own.
template <bool generic>
QO_LOOP_BODY void runLoadAndStoreLanes(uint8_t* results)
{
    for (int c = 0; c < kCases; ++c) {
        U8x32 source, both;
        caseBytes(c, source);
        if constexpr (generic) {
            genericLoadBothLanes(reinterpret_cast<const uint8_t*>(&source) + c % 17, both);
            genericStoreLanes(source, results, results + 16);
        } else {
            loadBothLanes(reinterpret_cast<const uint8_t*>(&source) + c % 17, both);
            storeLanes(source, results, results + 16);
        }
        std::memcpy(results + 32, &both, sizeof both);
        results += 64;
    }
}

using Run = void (*)(uint8_t* results);
struct HelperCase {
    const char* helper;
    LoopBuild build;  // the build whose instructions the builtin form needs
    Run builtin;      // the helper as the target takes it (on x86-64 the builtin)
    Run generic;      // its generic form, in the same build
    int resultBytes;  // bytes each run writes
};
const HelperCase kHelperCases[] = {
    {"shuffleOrZero, 16 bytes", LoopBuild::v2, v2Build<runShuffleOrZero<U8x16, false>>,
     v2Build<runShuffleOrZero<U8x16, true>>, kCases * 3 * 16},
    {"shuffleOrZero, 32 bytes", LoopBuild::wide, wideBuild<runShuffleOrZero<U8x32, false>>,
     wideBuild<runShuffleOrZero<U8x32, true>>, kCases * 3 * 32},
    {"dimmedBytes, 16 bytes", LoopBuild::plain, plainBuild<runDimmedBytes<U8x16, false>>,
     plainBuild<runDimmedBytes<U8x16, true>>, kCases * 2 * 16},
    {"dimmedBytes, 32 bytes", LoopBuild::wide, wideBuild<runDimmedBytes<U8x32, false>>,
     wideBuild<runDimmedBytes<U8x32, true>>, kCases * 2 * 32},
    {"allBytesZero, 32 bytes", LoopBuild::wide, wideBuild<runAllBytesZero<false>>, wideBuild<runAllBytesZero<true>>,
     kCases + 1},
    {"loadBothLanes and storeLanes", LoopBuild::wide, wideBuild<runLoadAndStoreLanes<false>>,
     wideBuild<runLoadAndStoreLanes<true>>, kCases * 64},
};

TEST(LaneHelperTest, GenericFormsGiveWhatTheInstructionsGive)
{
    for (const HelperCase& helper : kHelperCases) {
        SCOPED_TRACE(helper.helper);
        if (!loopBuildRuns(helper.build)) {
            RecordProperty(std::string("untested helper ") + helper.helper, "its build does not run on this processor");
            continue;
        }
        std::vector<uint8_t> builtin(helper.resultBytes, 0xEE), generic(helper.resultBytes, 0x11);
        helper.builtin(builtin.data());
        helper.generic(generic.data());
        int differences = 0, first = -1;
        for (int i = 0; i < helper.resultBytes; ++i) {
            if (builtin[i] != generic[i]) {
                first = first < 0 ? i : first;
                ++differences;
            }
        }
        EXPECT_EQ(differences, 0) << "first at result byte " << first << ": " << int(builtin[first]) << " from the "
                                  << "instruction, " << int(generic[first]) << " from the generic form";
    }
}

}  // namespace
