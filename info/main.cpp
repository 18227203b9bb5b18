// vireo-info: what Vireo finds here. Loads the HMD runtime as the program does, asks it to
// describe what each kind of HMD finds, and prints that for people or, with --json, for scripts.
// It opens no window and needs no display.
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "ovr.h"
#include "printable.h"
#include "report.h"
#include "runtime_describe.h"

// Its exit statuses, as its manual page lists them.
enum {
    exit_ran = 0,            // it described what the runtime found, whatever that was
    exit_usage = 2,          // an option it does not know
    exit_output_failed = 3,  // standard output could not be written
    exit_no_runtime = 4,     // no runtime could be loaded, or the one loaded cannot describe
};

static const char usage[] = "usage: vireo-info [--json] [--help] [--version]";

static const char help[] =
    "usage: vireo-info [--json] [--help] [--version]\n"
    "Prints what Vireo's HMD runtime finds on this machine: the kinds of HMD it asks, in the order of\n"
    "VIREO_DEVICES, with what each looks at and what it says; every HMD found, with its panel, fields\n"
    "of view, capabilities and recommended eye texture size; the virtual HMD and its models; and the\n"
    "settings set in the environment, with the line refusing each value refused. It loads the runtime\n"
    "as vireo does, opens each HMD it finds and closes it again, presents nothing and needs no display.\n"
    "\n"
    "  --json     the same as one JSON object, for scripts\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Exit status: 0 when it ran, whatever it found; 2 for an unknown option; 3 when standard output\n"
    "could not be written; 4 when no HMD runtime could be loaded, or the one loaded cannot describe\n"
    "what it finds (one line on standard error says why).\n";

struct options {
    bool json = false, help = false, version = false;
};

// False, after the usage line, for an argument that is none of the options.
static bool read_options(int argc, char** argv, options& o)
{
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--json") {
            o.json = true;
        } else if (a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else {
            fprintf(stderr, "vireo-info: unknown option \"%s\"; %s\n", printable(cut_value(argv[i]).c_str()).c_str(),
                    usage);
            return false;
        }
    }
    return true;
}

// The file of the loaded runtime, as the dynamic loader mapped it.
static std::string runtime_file(void* symbol)
{
    Dl_info info;
    return symbol && dladdr(symbol, &info) && info.dli_fname ? printable(info.dli_fname) : "(unknown)";
}

typedef const vireo_description* (*describe_fn)(unsigned int version);

// The report of what the loaded runtime finds; false, after one line, when it cannot describe it.
static bool describe(bool json, std::string& report)
{
    auto describer = (describe_fn)ovr_runtime_symbol(VIREO_RUNTIME_DESCRIBE);
    std::string file = runtime_file(describer ? (void*)describer : ovr_runtime_symbol("vireo_runtime_get"));
    if (!describer) {
        fprintf(stderr, "vireo-info: the HMD runtime %s cannot describe what it finds: it has no %s\n", file.c_str(),
                VIREO_RUNTIME_DESCRIBE);
        return false;
    }
    const vireo_description* d = describer(VIREO_DESCRIPTION_VERSION);
    if (!d || d->version != VIREO_DESCRIPTION_VERSION) {
        fprintf(stderr, "vireo-info: the HMD runtime %s does not describe in version %u, the one this program reads\n",
                file.c_str(), VIREO_DESCRIPTION_VERSION);
        return false;
    }
    if (const char* fault = description_fault(*d)) {
        fprintf(stderr, "vireo-info: the HMD runtime %s gives a description that cannot be read: %s\n", file.c_str(),
                fault);
        return false;
    }
    report = json ? report_json(*d, file) : report_text(*d, file);
    return true;
}

// Writes the text and makes sure it reached standard output.
static int print(const std::string& text)
{
    errno = 0;
    bool written = fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (fflush(stdout) == 0 && written && !ferror(stdout))
        return exit_ran;
    fprintf(stderr, "vireo-info: standard output could not be written: %s\n", strerror(errno ? errno : EIO));
    return exit_output_failed;
}

int main(int argc, char** argv)
{
    options o;
    if (!read_options(argc, argv, o))
        return exit_usage;
    if (o.help)
        return print(help);
    if (o.version)
        return print("vireo-info " VIREO_VERSION "\n");
    // The client layer says in one line why no runtime could be loaded.
    if (!ovr_Initialize(nullptr))
        return exit_no_runtime;
    std::string report;
    bool described = describe(o.json, report);
    ovr_Shutdown();
    return described ? print(report) : exit_no_runtime;
}
