#pragma once
// Large memory pages for a large register. Reading 100,000 clients touches
// about 400 MB of fresh memory; in pages of 4 KB that is 100,000 page
// faults, which on some machines (virtual ones especially) cost more than
// the parsing itself. Where the system offers transparent huge pages on
// request (Linux with glibc), the heap is grown once by what the register
// will need and that range is asked to be backed by 2 MB pages. On Windows,
// where large pages need an administrator's grant, the process's working set
// is sized for the register instead.

#include <cstddef>

namespace large_pages {

// Prepares the heap for about `bytes` of new data, once per process and
// only for sizes where it pays (several MB). Does nothing on other systems.
void prepare(std::size_t bytes);

} // namespace large_pages
