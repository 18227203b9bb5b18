// The dependency of fixture_needs_absent, kept where the loader does not look.
extern "C" __attribute__((visibility("default"))) int fixture_absent_dependency(void) { return 0; }
