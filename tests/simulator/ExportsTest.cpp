// The plug-in finds the SDK's operations by their undecorated names; a DLL
// that exports "Qel_InitDevice@0" or "_Qel_InitDevice" instead does not load.
#include <windows.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

const char* const kSdkOperationNames[] = {
#include "SdkOperationNames.inc"
};

HMODULE SimulatorModule() { return GetModuleHandleW(L"QelCameraInterface.dll"); }

// The names in the loaded module's export directory.
std::set<std::string> ExportedNames(HMODULE module) {
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::set<std::string> names;
  if (directory.Size == 0) {
    return names;
  }
  const auto* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  const auto* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    names.insert(reinterpret_cast<const char*>(base + nameOffsets[i]));
  }
  return names;
}

TEST(SimulatorExports, EveryOperationOfTheSdkHeaderByItsUndecoratedName) {
  const HMODULE module = SimulatorModule();
  ASSERT_NE(nullptr, module);
  ASSERT_NE(nullptr, GetProcAddress(module, "QelSim_Reset")) << "not the simulator";
  for (const char* name : kSdkOperationNames) {
    EXPECT_NE(nullptr, GetProcAddress(module, name)) << name;
  }
}

TEST(SimulatorExports, NothingButTheOperationsAndTheControlFunctions) {
  const HMODULE module = SimulatorModule();
  ASSERT_NE(nullptr, module);
  const std::set<std::string> operations(std::begin(kSdkOperationNames),
                                         std::end(kSdkOperationNames));
  const std::set<std::string> exported = ExportedNames(module);
  for (const std::string& name : exported) {
    EXPECT_TRUE(operations.count(name) == 1 || name.rfind("QelSim_", 0) == 0) << name;
  }
  for (const std::string& name : operations) {
    EXPECT_EQ(1u, exported.count(name)) << name;
  }
}

}  // namespace
