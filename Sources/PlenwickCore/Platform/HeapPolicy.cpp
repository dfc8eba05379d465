#include "Platform/HeapPolicy.h"

#include <malloc.h>

namespace plenwick::HeapPolicy {

bool apply()
{
#if defined(__GLIBC__)
    // A fixed threshold also ends the allocator's own raising of it block by block, which mapped
    // the first large picture of every size on its own.
    const bool mapped = ::mallopt(M_MMAP_THRESHOLD, kMappedFromBytes) == 1;
    const bool padded = ::mallopt(M_TOP_PAD, kReserveBytes) == 1;
    return mapped && padded;
#else
    return true;
#endif
}

} // namespace plenwick::HeapPolicy
