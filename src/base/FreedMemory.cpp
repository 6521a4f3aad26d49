#include "base/FreedMemory.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace FreedMemory {

void returnToSystem()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace FreedMemory
