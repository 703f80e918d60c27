#include "core/utils/large_pages.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace large_pages {

#if defined(__linux__) && defined(__GLIBC__)

namespace {

constexpr std::size_t HUGE_PAGE = 2u << 20;
// Below this, the few faults are not worth a change of the heap's habits.
constexpr std::size_t WORTH_IT = 8u << 20;
// The largest step the heap is grown by at once.
constexpr std::size_t MOST = 512u << 20;
// The largest block glibc lets the heap serve instead of a mapping of its own.
constexpr std::size_t MOST_FROM_HEAP = 32u << 20;

char* aligned(char* at, bool up) {
    auto value = reinterpret_cast<std::uintptr_t>(at);
    if (up)
        value += HUGE_PAGE - 1;
    return reinterpret_cast<char*>(value & ~(std::uintptr_t(HUGE_PAGE) - 1));
}

} // namespace

void prepare(std::size_t bytes) {
    static bool prepared = false;
    if (prepared || bytes < WORTH_IT)
        return;
    prepared = true;
    // A register of N bytes of JSON grows to about four times that in
    // memory (records, rows, table cells).
    const std::size_t room = bytes * 4 > MOST ? MOST : bytes * 4;
    // Blocks up to the largest size the heap serves (32 MB) come from the
    // heap too and share its large pages. The heap grows by `room` at once
    // and gives nothing back to the system below twice that.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(MOST_FROM_HEAP));
    mallopt(M_TOP_PAD, static_cast<int>(room));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(room * 2));
    // The free space at the top of the heap, and the heap grown past it by
    // a block larger than that space.
    const std::size_t top = mallinfo2().keepcost;
    char* free_from = static_cast<char*>(sbrk(0)) - top;
    void* probe = top + HUGE_PAGE < MOST_FROM_HEAP ? std::malloc(top + HUGE_PAGE) : nullptr;
    char* start = aligned(free_from, true);
    char* end = aligned(static_cast<char*>(sbrk(0)), false);
    if (end > start)
        madvise(start, static_cast<std::size_t>(end - start), MADV_HUGEPAGE);
    std::free(probe);
}

#elif defined(_WIN32)

// Large pages proper need a privilege ordinary users lack ("Lock pages in
// memory"), and the C runtime's heap would not use them. What Windows does
// offer: a working set sized for the register up front, so reading it is not
// slowed by the memory manager trimming and faulting the same pages back in.
// The minimum is a wish, not a lock (the system may still take pages under
// pressure), and it is only ever raised.
void prepare(std::size_t bytes) {
    constexpr std::size_t WORTH_IT = 8u << 20;
    constexpr std::size_t MOST = 512u << 20;
    static bool prepared = false;
    if (prepared || bytes < WORTH_IT)
        return;
    prepared = true;
    const std::size_t room = bytes * 4 > MOST ? MOST : bytes * 4;
    const HANDLE process = GetCurrentProcess();
    SIZE_T minimum = 0;
    SIZE_T maximum = 0;
    DWORD flags = 0;
    if (!GetProcessWorkingSetSizeEx(process, &minimum, &maximum, &flags) || minimum >= room)
        return;
    SetProcessWorkingSetSizeEx(process, room, maximum > room * 2 ? maximum : room * 2,
                               QUOTA_LIMITS_HARDWS_MIN_DISABLE | QUOTA_LIMITS_HARDWS_MAX_DISABLE);
}

#else

void prepare(std::size_t) {}

#endif

} // namespace large_pages
