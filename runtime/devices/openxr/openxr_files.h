// The files the OpenXR loader reads and maps, checked before it is given them: the loader itself,
// the active runtime's manifest and the runtime library that manifest names. The loader reads a
// manifest to its end whatever its size (/dev/zero fills the memory), waits for good on a FIFO, and
// maps a library cut short so that touching it kills the process with SIGBUS.
#ifndef VIREO_RUNTIME_OPENXR_FILES_H
#define VIREO_RUNTIME_OPENXR_FILES_H

#include <string>
#include <vector>

#include "core/device.h"

// The largest runtime manifest read: a few hundred bytes is usual.
#define OPENXR_MAX_MANIFEST_BYTES (1 << 20)

// The manifest of the runtime the OpenXR loader starts, found as the loader finds it:
// XR_RUNTIME_JSON's file, else the first openxr/1/active_runtime.json that exists in the user's
// configuration folder (XDG_CONFIG_HOME, else ~/.config), the folders of XDG_CONFIG_DIRS (else
// /etc/xdg) and /etc. Empty when none exists.
std::string openxr_manifest_path();

// Where openxr_manifest_path looks, in its order: XR_RUNTIME_JSON's file alone when it is set.
std::vector<std::string> openxr_manifest_candidates();

// The library a manifest's `library_path` names, as the loader resolves it: a path relative to the
// manifest's real folder unless absolute; empty for a bare file name, which the dynamic loader
// looks up in the system's folders itself.
std::string openxr_manifest_library(const std::string& manifest, const std::string& library_path);

// Judges a runtime manifest's text as the OpenXR loader does, with the same reader (jsoncpp, with
// the loader's settings) and the same checks: a JSON object, file_format_version 1.0.0, a string
// runtime.library_path, and instance extensions it can read. True with that `library_path` (as
// written, a NUL in it included) when the loader goes on to the library; false with the reason,
// raw text to follow the manifest's name in a line, in `why` when it takes no runtime of it.
bool openxr_manifest_read(const std::string& text, std::string& library_path, std::string& why);

// The runtime library the manifest at `manifest` names, as the loader would load it: its path, or
// a bare name the dynamic loader looks up. Empty, with the reason to follow the manifest's name in
// a line (raw) in `why`, when the manifest cannot be read or the loader takes no runtime of it.
std::string openxr_manifest_runtime(const std::string& manifest, std::string& why);

// Why the loader at `loader` (null: the one the dynamic loader finds by name), the manifest it will
// read or the runtime library the manifest names must not be handed to the loader: a library the
// dynamic loader cannot map whole or another user could change, or a manifest that is no regular
// file, is larger than OPENXR_MAX_MANIFEST_BYTES or one the loader takes no runtime of. Raw text,
// to be escaped for the console; empty when they may be used, and when one is not there at all
// (the loader then finds no runtime and says so only when asked, as without a runtime).
std::string openxr_files_fault(const char* loader);

// Keeps the runtime library the manifest names loaded for the rest of the process, whatever the
// loader unloads: a runtime whose instance fails may leave a thread running in a library of its
// own (Monado in-process without a display leaves libusb's event thread), which would crash the
// process once the loader unloaded them. Call once the files are found sound; nothing when there
// is no manifest or its library cannot be loaded (the loader then says so itself).
void openxr_runtime_keep_loaded();

// What the loader would use, for vireo-info: the loader (`loader`, named by the setting
// `loader_setting`, or the one the dynamic loader finds by name), the manifest (or where it was
// looked for) and the runtime library it names, each printable.
std::vector<kind_fact> openxr_files_facts(const char* loader, const char* loader_setting);

#endif
