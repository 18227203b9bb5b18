// libFuzzer entry for the bitmap path: any bytes, read as tex.bmp would be, then filtered.
#include <stdio.h>
#include <stdlib.h>

#include "bitmap_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const char* fault = bitmap_fault(data, size)) {
        fprintf(stderr, "bitmap fault: %s\n", fault);
        abort();
    }
    return 0;
}
