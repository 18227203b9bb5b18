// The benchmarks' settings around the program's start-up.
#include "bench_start.h"

#include <stdlib.h>

#include <string>

#include "core/settings.h"
#include "program_start.h"

bool bench_program_start(bool paced)
{
    setenv(settings_table[setting_runtime].name, VIREO_BIN_DIR "/libvireo_runtime.so", 0);
    const char* unpaced = settings_table[setting_unpaced].name;
    // Both branches override whatever the environment held, so the argument alone decides pacing;
    // the runtime path above differs, since its last argument 0 keeps an existing value.
    if (paced)
        unsetenv(unpaced);
    else
        setenv(unpaced, "1", 1);
    program_start_options o;
    o.run_dir = VIREO_BIN_DIR;
    std::string why;
    return program_start(o, why) != nullptr;
}
