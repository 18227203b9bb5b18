// A shared library that loads but is not an HMD runtime: it exports neither runtime symbol.
extern "C" __attribute__((visibility("default"))) int fixture_unrelated(void) { return 7; }
