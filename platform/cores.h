#pragma once

namespace kov::platform {

// The processors this process may run on (its CPU set, which taskset or a
// container narrows), at least 1. Threads are counted from this rather than
// from the machine's processors, which may be many more.
unsigned usableCores();

}  // namespace kov::platform
