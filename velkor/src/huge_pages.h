// Large buffers on the processor's large pages where the system offers them on request: one
// page fault then maps 2 MiB instead of 4 KiB, and a buffer of megabytes is touched at a
// fraction of the cost of its first writes. Only a hint: the contents and every result stay
// the same.
#pragma once

#include <cstddef>

namespace velkor {

// Asks for large pages for the whole large pages that lie inside [start, start + bytes), before
// they are first written. Nothing happens on systems without the request, or for small buffers.
void prefer_huge_pages(void* start, std::size_t bytes);

}  // namespace velkor
