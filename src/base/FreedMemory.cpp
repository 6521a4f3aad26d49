#include "base/FreedMemory.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace FreedMemory {

void mapLargeBlocksApart()
{
#if defined(__GLIBC__)
    // Setting either limit ends glibc's raising of both.
    mallopt(M_MMAP_THRESHOLD, int(largeBlockBytes));
    mallopt(M_TRIM_THRESHOLD, int(2 * largeBlockBytes));
#endif
}

void returnToSystem()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace FreedMemory
