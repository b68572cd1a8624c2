// No allocation while a frame is rendered: global operator new is replaced by a counting one, and
// many frames of the offline backend are rendered with the count on from the palette step to the flip.
#include <cstdlib>
#include <new>

#include "tests/shell/shell_fixture.h"

namespace {
bool countAllocations = false;  // on while the code under test runs
int64_t allocationCount = 0;    // operator new calls while counting

void* allocate(std::size_t size, std::size_t alignment)
{
    if (countAllocations)
        ++allocationCount;
    if (size == 0)
        size = 1;
    void* memory = alignment <= alignof(std::max_align_t)
                       ? std::malloc(size)
                       : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    return memory;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment)
{
    void* memory = allocate(size, alignment);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}
}  // namespace

// Every form of the global operator new and delete of this test program.
void* operator new(std::size_t size) { return allocateOrThrow(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

TEST(FrameAllocation, CounterSeesAnAllocation)
{
    countAllocations = true;
    allocationCount = 0;
    int* probe = new int(3);
    countAllocations = false;
    EXPECT_EQ(allocationCount, 1);
    delete probe;
}

// The song walks the whole timeline (every scene and its draw routine runs) while the palette is
// switched twice; the music is polled between frames, as the loop does, outside the count.
TEST(FrameAllocation, NoneFromThePaletteStepToTheFlip)
{
    const std::string module = writeFixtureModule("alloc.xm");
    OfflineSettings settings;
    settings.moduleFile = module.c_str();
    settings.songScript = [](int64_t frame, MusicPlayStatus* status) {
        status->position = static_cast<uint32_t>(frame / 6);
        status->row = static_cast<uint32_t>(frame % 6 * 10);
    };
    startDisplayAndEffects(settings);
    startMusic();
    ASSERT_NE(playHandle, 0u);
    constexpr int kFrames = 300;
    allocationCount = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        musicPoll();
        if (frame == 100)
            requestPalette(2);
        if (frame == 200)
            requestPalette(4);
        countAllocations = true;
        renderFrame();
        countAllocations = false;
    }
    EXPECT_EQ(allocationCount, 0);
    EXPECT_EQ(offlineCounters.framesShown, kFrames);
    EXPECT_EQ(timelineIndex, 31);
    EXPECT_EQ(paletteState, 5);
}

}  // namespace
