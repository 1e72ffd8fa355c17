// The built DLL's export table, read from the loaded image: exactly the
// editor's entry point and the dialog procedure under its decorated name.
#include <gtest/gtest.h>

#include "tests/windows/BuiltModule.h"

namespace mirelle::wintest {
namespace {

std::vector<std::string> ExportedNames(HMODULE module) {
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> names;
  if (entry.VirtualAddress == 0) return names;
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
      base + entry.VirtualAddress);
  const auto* nameRvas =
      reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    names.push_back(reinterpret_cast<const char*>(base + nameRvas[i]));
  }
  return names;
}

TEST(ExportsTest, EntryPointAndDialogProcedureOnly) {
  HMODULE module = LoadedModule();
  ASSERT_NE(module, nullptr) << MIRELLE_DLL_PATH;
  EXPECT_EQ(ExportedNames(module),
            (std::vector<std::string>{"PluginMain", "_GenericProc@16"}));
  EXPECT_NE(::GetProcAddress(module, "PluginMain"), nullptr);
  EXPECT_NE(::GetProcAddress(module, "_GenericProc@16"), nullptr);
  EXPECT_EQ(::GetProcAddress(module, "GenericProc"), nullptr);
  EXPECT_EQ(::GetProcAddress(module, "GenericProc@16"), nullptr);
}

TEST(ExportsTest, DialogProcedureRemovesItsFourArguments) {
  void* proc = reinterpret_cast<void*>(
      ::GetProcAddress(LoadedModule(), "_GenericProc@16"));
  ASSERT_NE(proc, nullptr);
  // WM_DESTROY forgets any dialog object left by another test.
  reinterpret_cast<DLGPROC>(proc)(nullptr, WM_DESTROY, 0, 0);
  // Push four arguments (no window, a WM_USER message with no object: the
  // procedure only passes it to DefWindowProcA), call, and measure what is
  // left on the stack: nothing, for the standard calling convention.
  int32_t left = -1;
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "andl $-16, %%esp\n\t"
      "movl %%esp, %%edi\n\t"
      "pushl $0\n\t"
      "pushl $0\n\t"
      "pushl $0x400\n\t"
      "pushl $0\n\t"
      "call *%%ebx\n\t"
      "movl %%edi, %%ecx\n\t"
      "subl %%esp, %%ecx\n\t"
      "movl %%esi, %%esp\n\t"
      : "=c"(left)
      : "b"(proc)
      : "eax", "edx", "esi", "edi", "memory", "cc");
  EXPECT_EQ(left, 0);
}

}  // namespace
}  // namespace mirelle::wintest
