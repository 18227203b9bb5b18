// Starts the client layer as the program does and prints what it got, so a test can run it from
// any folder, next to any runtime: "initialize=<0|1> debug=<manufacturer or null>".
#include <stdio.h>

#include "ovr.h"

int main()
{
    ovrBool ok = ovr_Initialize(nullptr);
    ovrHmd hmd = ovrHmd_CreateDebug(ovrHmd_PositionTracked);
    printf("initialize=%d debug=%s\n", ok ? 1 : 0, hmd ? hmd->Manufacturer : "null");
    ovrHmd_Destroy(hmd);
    ovr_Shutdown();
    return 0;
}
