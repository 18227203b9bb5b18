/* Preloaded into the sanitizer build's test runs: dlclose leaves every library mapped. SDL2 and
   Mesa unload the OpenGL driver and the X libraries at shutdown; LeakSanitizer's scan at exit then
   no longer sees the pointers kept in their data, and reports the memory they still own as leaked,
   from a module it cannot even name. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
