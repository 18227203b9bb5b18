// The colour pass's paths on processors without vector paths of their own: only the portable one.
#include "texture/filter_paths.h"

bool filter_path_available(filter_path path)
{
    return path == FILTER_PORTABLE;
}

void run_filter_path(filter_path, uint8_t* dst, const uint8_t* src, size_t pixels, float factor)
{
    filter_portable(dst, src, pixels, factor);
}
