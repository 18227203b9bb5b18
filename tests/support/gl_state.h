// A record of the OpenGL state a program relies on between its frames (bindings, matrices,
// enables, pixel store, masks, the fixed-function current values), for tests that check a renderer
// sharing the program's context leaves all of it as it found it.
#ifndef VIREO_TEST_GL_STATE_H
#define VIREO_TEST_GL_STATE_H

#include <string>
#include <vector>

struct gl_state {
    struct item {
        std::string name;
        std::vector<double> value;
    };
    std::vector<item> items;
};

// Reads every piece of state of the record from the current context; leaves the active texture
// unit as it was.
gl_state gl_state_snapshot();

// One line for each piece that differs, "name: before -> after"; empty when none does.
std::string gl_state_changes(const gl_state& before, const gl_state& after);

#endif
