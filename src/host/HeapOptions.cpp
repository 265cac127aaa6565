#include "host/HeapOptions.h"

#include <malloc.h>

namespace kalimo {

void KeepFreedPagesInTheHeap() {
  constexpr int kKeptBytes = 64 << 20;
  mallopt(M_MMAP_THRESHOLD, kKeptBytes / 2);  // the most glibc allows
  mallopt(M_TRIM_THRESHOLD, kKeptBytes);
}

}  // namespace kalimo
