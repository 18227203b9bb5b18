// The records of the live HMDs, which every handle the program hands in is checked against.
#include "hmd_record.h"

#include <algorithm>
#include <vector>

static std::vector<hmd_record*> live;

void hmd_record_live(hmd_record& r) { live.push_back(&r); }

void hmd_record_gone(hmd_record& r) { live.erase(std::remove(live.begin(), live.end(), &r), live.end()); }

hmd_record* hmd_record_of(ovrHmd hmd)
{
    for (hmd_record* r : live)
        if (&r->desc == hmd)
            return r;
    return nullptr;
}

hmd_record* hmd_record_last() { return live.empty() ? nullptr : live.back(); }
