// The OpenXR files' fixtures: the table of manifests, and the hostile files made on disk.
#include "support/openxr_files.h"

#include <utility>

#include "support/process.h"

std::string with_standin(std::string text)
{
    const std::string standin = OPENXR_STANDIN;
    std::string escaped = "\\u002f";
    for (char c : standin.substr(1))
        escaped += c == '/' ? std::string("\\/") : std::string(1, c);
    // Each mark is searched for again from the start until none is left, which ends only because
    // the replacement does not contain the mark itself.
    for (const auto& [mark, path] : {std::pair<std::string, std::string>{"@LIB@", standin}, {"@ESCAPED@", escaped}})
        for (size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, mark.size(), path);
    return text;
}

std::string manifest_with(const std::string& runtime_members)
{
    // The members are pasted in as they are, so a caller can pass broken JSON on purpose; commas
    // between members are the caller's.
    return R"({"file_format_version": "1.0.0", "runtime": {)" + runtime_members + "}}";
}

std::vector<manifest_case> manifest_cases()
{
    const std::string standin = OPENXR_STANDIN;
    const std::string lib = R"("library_path": "@LIB@")";
    const std::string sound = manifest_with(lib);
    // Rows marked true carry the library path that the text should yield, and rows marked false an
    // empty one. Where a text names a second library, /nonexistent.so, the expected path shows
    // which of the two has to win. The row with a NUL builds its path from a std::string of one
    // character, because a plain literal would end at the NUL.
    return {
        {"sound", sound, true, standin},
        {"trailing commas", R"({"file_format_version": "1.0.0", "runtime": {"library_path": "@LIB@",},})", true, standin},
        {"text after the root", sound + "\n}} this is not JSON", true, standin},
        {"a second root after the first", sound + R"( {"runtime": {"library_path": "/nonexistent.so"}})", true, standin},
        {"comments", "// the runtime\n{\"file_format_version\": /* here */ \"1.0.0\", \"runtime\": {" + lib + "} // end\n}",
         true, standin},
        {"byte order mark", "\xef\xbb\xbf" + sound, true, standin},
        {"escapes", manifest_with(R"("library_path": "@ESCAPED@")"), true, standin},
        {"the last of two keys", manifest_with(R"("library_path": "/nonexistent.so", )" + lib), true, standin},
        {"other members around it",
         manifest_with(R"("name": "x", "n": [1, -2.5e3, true, null, {}], "functions": "none", )" + lib), true, standin},
        {"an instance extension", manifest_with(lib + R"(, "instance_extensions": [{"name": "XR_x", "extension_version": 1}])"),
         true, standin},
        {"a format version with more after it", R"({"file_format_version": "1.0.0-rc1", "runtime": {)" + lib + "}}", true,
         standin},
        {"a NUL after the library's name", manifest_with(R"("library_path": "@LIB@\u0000.so")"), true,
         standin + std::string(1, '\0') + ".so"},
        {"format version 1.0", R"({"file_format_version": "1.0", "runtime": {)" + lib + "}}", false, ""},
        {"format version 2.0.0", R"({"file_format_version": "2.0.0", "runtime": {)" + lib + "}}", false, ""},
        {"format version as a number", R"({"file_format_version": 1, "runtime": {)" + lib + "}}", false, ""},
        {"no format version", R"({"runtime": {)" + lib + "}}", false, ""},
        {"no runtime", R"({"file_format_version": "1.0.0"})", false, ""},
        {"the runtime a string", R"({"file_format_version": "1.0.0", "runtime": "@LIB@"})", false, ""},
        {"the library a number", manifest_with(R"("library_path": 7)"), false, ""},
        {"an instance extension that is no object", manifest_with(lib + R"(, "instance_extensions": [1])"), false, ""},
        {"an array at the root", "[" + sound + "]", false, ""},
        {"single quotes", R"({'file_format_version': '1.0.0', 'runtime': {'library_path': '@LIB@'}})", false, ""},
        {"NaN", manifest_with(lib + R"(, "scale": NaN)"), false, ""},
        {"an empty place in an array", manifest_with(lib + R"(, "list": [1,,2])"), false, ""},
        {"a bad escape", manifest_with(R"("library_path": "\q")"), false, ""},
        {"nested deeper than the reader goes", manifest_with(lib + ", \"deep\": " + std::string(1001, '[') +
                                                             std::string(1001, ']')), false, ""},
        {"cut off", R"({"file_format_version": "1.0.0", "runtime": {"library_path": "@LIB@)", false, ""},
        {"empty", "", false, ""},
        {"not JSON", "runtime = libx.so", false, ""},
    };
}

hostile_files::hostile_files()
{
    dir = make_temp_dir();
    const std::string fifo = dir + "/fifo", cut = dir + "/cut.so", big = dir + "/big.json";
    made = make_fifo(fifo) && copy_cut_short(OPENXR_STANDIN, cut);
    auto manifest = [&](const std::string& name, const std::string& library, const std::string& tail = "") {
        std::string path = dir + "/" + name;
        // put_file stands before && made so that it runs even after an earlier failure, while one
        // failure still keeps made false.
        made = put_file(path, "{\"file_format_version\": \"1.0.0\", \"runtime\": {\"library_path\": \"" + library +
                                  "\"}}\n" + tail) && made;
        return path;
    };
    // The padding alone is 1048576 spaces, so with the JSON before it the file is over the limit
    // named in the message, though its content is valid. The returned path is not needed, as big
    // already holds it.
    manifest("big.json", OPENXR_STANDIN, std::string(1 << 20, ' '));
    // The FIFO is named relative to the manifest's folder, and the expected message joins the two
    // without tidying, giving dir/./fifo.
    const std::string cut_json = manifest("cut.json", cut), fifo_json = manifest("fifo.json", "./fifo");
    const std::string nul_json = manifest("nul.json", "./fifo\\u0000.so");
    cases = {
        {"manifest /dev/zero", {"XR_RUNTIME_JSON=/dev/zero"}, "the runtime manifest /dev/zero is not a regular file"},
        {"manifest a FIFO", {"XR_RUNTIME_JSON=" + fifo}, "the runtime manifest " + fifo + " is not a regular file"},
        {"manifest too large", {"XR_RUNTIME_JSON=" + big},
         "the runtime manifest " + big + " is larger than 1048576 bytes"},
        {"runtime library cut short", {"XR_RUNTIME_JSON=" + cut_json},
         "the runtime library " + cut + " (of the manifest " + cut_json +
             ") is cut short: a segment reaches byte N of a file of N bytes"},
        {"runtime library a FIFO", {"XR_RUNTIME_JSON=" + fifo_json},
         "the runtime library " + dir + "/./fifo (of the manifest " + fifo_json + ") is not a regular file"},
        // The loader would open the name up to the NUL: the line shows all of it, and why.
        {"runtime library named with a NUL", {"XR_RUNTIME_JSON=" + nul_json},
         "the runtime library " + dir + "/./fifo\\x00.so (of the manifest " + nul_json + ") is not a regular file"},
        {"loader cut short", {"VIREO_OPENXR_LOADER=" + cut},
         "the OpenXR loader " + cut + " is cut short: a segment reaches byte N of a file of N bytes"},
        {"loader a FIFO", {"VIREO_OPENXR_LOADER=" + fifo}, "the OpenXR loader " + fifo + " is not a regular file"},
    };
}

// The cases hold paths into this folder, so they are of use only while the object lives.
hostile_files::~hostile_files() { remove_tree(dir); }
