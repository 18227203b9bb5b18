// The bitmap path as the fuzzer drives it: bytes read as a BMP twice, the way load_surfaces does,
// then the brightness pass over the two surfaces, with every result checked.
#ifndef VIREO_FUZZ_BITMAP_CHECK_H
#define VIREO_FUZZ_BITMAP_CHECK_H

#include <stddef.h>
#include <stdint.h>

// Null when the bytes are refused cleanly or load into surfaces that every filter path handles
// correctly; otherwise what went wrong. Memory faults are left to the sanitizers to report.
const char* bitmap_fault(const uint8_t* data, size_t size);

#endif
