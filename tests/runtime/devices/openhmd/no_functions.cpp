// A library in OpenHMD's place that has its first function and none of the others.
extern "C" __attribute__((visibility("default"))) void* ohmd_ctx_create(void) { return nullptr; }
