// A library that needs a library the loader cannot find (built into a folder of its own that no
// search path names): loading it fails on the dependency, not on the library itself.
extern "C" int fixture_absent_dependency(void);

extern "C" __attribute__((visibility("default"))) int fixture_uses_dependency(void)
{
    return fixture_absent_dependency();
}
