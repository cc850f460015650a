// Large buffers on the processor's large pages where the system offers them on request: one
// page fault then maps 2 MiB instead of 4 KiB, and a buffer of megabytes is touched at a
// fraction of the cost of its first writes. Only a hint: the contents and every result stay
// the same.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace velkor {

// Asks for large pages for the whole large pages that lie inside [start, start + bytes), before
// they are first written. Nothing happens on systems without the request, or for small buffers.
void prefer_huge_pages(void* start, std::size_t bytes);

struct FreeBytes {
  void operator()(unsigned char* bytes) const { std::free(bytes); }
};
using Bytes = std::unique_ptr<unsigned char[], FreeBytes>;

// Storage for `size` bytes, not cleared; null when there is no memory for it. A buffer of a
// large page or more starts on a large-page boundary and is asked to lie on large pages, its
// last one included.
Bytes allocate_bytes(std::size_t size);

}  // namespace velkor
