#include "fuzz/fuzz_target.h"
#include "fuzz/properties.h"

KOV_FUZZ_TARGET(checkPlainText)
