// The library entry point of MirelleFormat.dll.
#include <windows.h>

#include "entry/ModuleState.h"
#include "platform/Platform.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/,
                               LPVOID /*reserved*/) {
  // Whatever the reason of the call, the handle is the module's own.
  mirelle::platform::RememberModuleHandle(instance);
  mirelle::LoadedModule().moduleHandle = instance;
  return TRUE;
}
