// The exported entry points, the plug-in's table answers and the version
// resource, as a browser meets them.
#include <windows.h>

#include <cctype>
#include <cstring>
#include <set>
#include <vector>

#include "tests/plugin/PluginFixture.h"

namespace {

class EntryPointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loading is as far as the fixture goes: no entry point is called here, so each test decides
    // which one to call and with which table. A failed ASSERT in SetUp keeps the test body from
    // running, so the bodies may use the module without checking it.
    std::string error;
    ASSERT_TRUE(module.Load(PluginPath(), &error)) << error;
  }
  host::Browser browser;
  host::PluginModule module;
};

TEST_F(EntryPointsTest, AreExportedUndecoratedByName) {
  for (const char* name : {"NP_GetEntryPoints", "NP_Initialize", "NP_Shutdown"})
    EXPECT_NE(GetProcAddress(module.Module(), name), nullptr) << name;
  // Under 32-bit stdcall a function with one pointer argument is decorated as _Name@4, the 4 being
  // its bytes of arguments. GetProcAddress compares names exactly, so the plain and the decorated
  // form are two different exports.
  EXPECT_EQ(GetProcAddress(module.Module(), "_NP_Initialize@4"), nullptr);
}

TEST_F(EntryPointsTest, GetEntryPointsRefusesNullAndShortTables) {
  EXPECT_EQ(module.getEntryPoints(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);

  NPPluginFuncs funcs;
  // The pattern makes writes visible: a slot that was set no longer reads 0xABABABAB.
  std::memset(&funcs, 0xAB, sizeof(funcs));
  // One byte short of the sixty that the next test has accepted.
  funcs.size = 59;
  // Copied after size is set, so that the comparison covers the size field as well.
  NPPluginFuncs before = funcs;
  EXPECT_EQ(module.getEntryPoints(&funcs), NPERR_INVALID_FUNCTABLE_ERROR);
  EXPECT_EQ(std::memcmp(&funcs, &before, sizeof(funcs)), 0) << "a refused table is left untouched";
}

// Sixty bytes are two 16-bit fields and fourteen 32-bit pointers: 2 + 2 + 14 * 4 = 60. A browser
// with a longer table states its size, but this one states 60, and the plug-in has to stop there
// although the structure goes on.
TEST_F(EntryPointsTest, GetEntryPointsFillsFourteenSlotsOfASixtyByteTable) {
  NPPluginFuncs funcs;
  std::memset(&funcs, 0xAB, sizeof(funcs));
  funcs.size = 60;
  ASSERT_EQ(module.getEntryPoints(&funcs), NPERR_NO_ERROR);
  EXPECT_EQ(funcs.size, 60) << "size is the browser's";
  EXPECT_EQ(funcs.version, 22);
  // Thirteen of the fourteen slots hold functions; javaClass is the fourteenth and has to be set
  // to null, not left as it was.
  for (void* slot : {(void*)funcs.newp, (void*)funcs.destroy, (void*)funcs.setwindow,
                     (void*)funcs.newstream, (void*)funcs.destroystream, (void*)funcs.asfile,
                     (void*)funcs.writeready, (void*)funcs.write, (void*)funcs.print,
                     (void*)funcs.event, (void*)funcs.urlnotify, (void*)funcs.getvalue,
                     (void*)funcs.setvalue}) {
    EXPECT_NE(slot, nullptr);
    // The null check alone would also pass for a slot that still holds the fill pattern.
    EXPECT_NE(reinterpret_cast<uintptr_t>(slot), 0xABABABABu);
  }
  EXPECT_EQ(funcs.javaClass, nullptr);
  // Past the sixty bytes the table is the browser's.
  const unsigned char* tail = reinterpret_cast<const unsigned char*>(&funcs) + 60;
  for (size_t i = 0; i < sizeof(funcs) - 60; ++i) ASSERT_EQ(tail[i], 0xAB) << "byte " << 60 + i;
}

// The version's high byte is the major number, so (1 << 8) | 27 is 1.27 and 27 is 0.27. Size 100
// with version 1.0 is wrong in both respects, and the version error it gets shows which check
// comes first. Size 195 is one byte short of the minimum, while 250 with the older minor version
// 19 passes: a larger table and a lower minor number are no obstacle.
TEST_F(EntryPointsTest, InitializeChecksVersionBeforeSize) {
  EXPECT_EQ(module.initialize(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);

  NPNetscapeFuncs table = browser.FunctionTable();
  struct Case {
    uint16_t size;
    uint16_t version;
    NPError expected;
  } cases[] = {
      {196, 27, NPERR_NO_ERROR},
      {195, 27, NPERR_INVALID_FUNCTABLE_ERROR},
      {100, (1 << 8) | 0, NPERR_INCOMPATIBLE_VERSION_ERROR},
      {196, (1 << 8) | 27, NPERR_INCOMPATIBLE_VERSION_ERROR},
      {250, 19, NPERR_NO_ERROR},
  };
  for (const Case& c : cases) {
    // Just these two fields change from case to case; the function pointers stay those of the
    // browser's table.
    table.size = c.size;
    table.version = c.version;
    EXPECT_EQ(module.initialize(&table), c.expected) << "size " << c.size << " version " << c.version;
  }
}

// Nothing was initialised before this call, so NP_Shutdown has to cope with being the first entry
// point used.
TEST_F(EntryPointsTest, ShutdownReturnsNoError) { EXPECT_EQ(module.shutdown(), NPERR_NO_ERROR); }

TEST_F(EntryPointsTest, StreamAndEventCallbacksAcceptAndIgnore) {
  // The callbacks below are called through the table that this fills, hence the ASSERT.
  ASSERT_EQ(module.GetEntryPoints(), NPERR_NO_ERROR);
  const NPPluginFuncs& f = module.PluginFuncs();
  // Zeroed, so its pdata is null: these callbacks need an instance pointer but no record behind
  // it.
  NPP_t instance = {};
  NPStream stream = {};
  char data[] = "abcdef";

  EXPECT_EQ(f.write(&instance, &stream, 0, 6, data), 6);
  // The length is far beyond the seven bytes of the buffer, so write may answer with it but must
  // not read that much data.
  EXPECT_EQ(f.write(&instance, &stream, 100, 12345, data), 12345);
  EXPECT_EQ(f.write(nullptr, &stream, 0, 6, data), NPERR_INVALID_INSTANCE_ERROR);
  // 268435455 is 0x0FFFFFFF; the browser may offer up to that many bytes in one write.
  EXPECT_EQ(f.writeready(&instance, &stream), 268435455);
  EXPECT_EQ(f.writeready(nullptr, &stream), NPERR_INVALID_INSTANCE_ERROR);

  // Passed by pointer, so the plug-in could change it; a type other than the usual NP_NORMAL would
  // reveal a callback that writes the default.
  uint16_t streamType = NP_ASFILE;
  EXPECT_EQ(f.newstream(&instance, const_cast<char*>("text/plain"), &stream, 0, &streamType),
            NPERR_NO_ERROR);
  EXPECT_EQ(streamType, NP_ASFILE) << "the offered stream type stays";
  EXPECT_EQ(f.newstream(nullptr, nullptr, &stream, 0, &streamType), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(f.destroystream(&instance, &stream, 0), NPERR_NO_ERROR);
  EXPECT_EQ(f.destroystream(nullptr, &stream, 0), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(f.setvalue(&instance, NPNVjavascriptEnabledBool, nullptr), NPERR_NO_ERROR);
  EXPECT_EQ(f.setvalue(nullptr, NPNVjavascriptEnabledBool, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  // Zero tells the browser that the event was not handled.
  EXPECT_EQ(f.event(&instance, nullptr), 0);
  // These three return nothing, so the test is that they come back, also with a null print record
  // and null notify data.
  f.asfile(&instance, &stream, "C:\\x");
  f.print(&instance, nullptr);
  f.urlnotify(&instance, "http://x/", 0, nullptr);
}

// Nothing of the toolchain's runtime may have to be shipped beside the DLL.
TEST_F(EntryPointsTest, ImportsOnlySystemLibraries) {
  // A module handle is the address at which the image is mapped, so the relative addresses in its
  // headers are simply added to it. The 32-bit header layout fits because the DLL shares this
  // process with the test.
  auto* base = reinterpret_cast<const BYTE*>(module.Module());
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  ASSERT_NE(dir.VirtualAddress, 0u);
  std::vector<std::string> imports;
  // The import table carries no count; a descriptor whose Name is zero ends it. Delay-loaded
  // libraries are listed in another directory and are not looked at here.
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       d->Name != 0; ++d) {
    std::string name = reinterpret_cast<const char*>(base + d->Name);
    // Import names keep the case the linker found. The cast to unsigned char is needed because
    // tolower is undefined for negative values.
    for (char& ch : name) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    imports.push_back(name);
  }
  // An upper bound: a listed library that is not imported is no failure, but a new import has to
  // be added here. msvcrt.dll is the C runtime that comes with Windows.
  const std::set<std::string> allowed = {
      "kernel32.dll", "user32.dll",   "gdi32.dll",   "msvcrt.dll", "shlwapi.dll",
      "shell32.dll",  "version.dll",  "advapi32.dll", "ole32.dll",
      "qelcamerainterface.dll", "scribe.dll"};
  for (const std::string& name : imports) EXPECT_EQ(allowed.count(name), 1u) << name;
  // Without this an empty list would pass the loop above.
  EXPECT_FALSE(imports.empty());
}

TEST(VersionResourceTest, RegistersTheMimeTypeAndVersion) {
  host::PluginVersionInfo info;
  std::string error;
  ASSERT_TRUE(host::ReadPluginVersionInfo(PluginPath(), &info, &error)) << error;
  // The table's name is the language followed by the code page, both in hexadecimal: 0409 and
  // 04e4, which is 1252. The next two values have to agree with it.
  EXPECT_EQ(info.stringTable, "040904e4");
  EXPECT_EQ(info.language, 0x0409);
  EXPECT_EQ(info.codePage, 0x04E4);
  EXPECT_EQ(info.mimeType, "application/Halvane");
  EXPECT_EQ(info.fileExtents, "rts");
  EXPECT_EQ(info.fileVersionText, "3, 0, 47, 0");
  EXPECT_EQ(info.productVersionText, "3, 0, 47, 0");
  EXPECT_EQ(info.internalName, "npVistrel.dll");
  EXPECT_EQ(info.originalFilename, "npVistrel.dll");
  EXPECT_FALSE(info.fileOpenName.empty());
  // The binary version numbers are stored apart from the version strings above, so a new version
  // has to be entered in both.
  const WORD expected[4] = {3, 0, 47, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(info.productVersion[i], expected[i]);
    EXPECT_EQ(info.fileVersion[i], expected[i]);
  }
  EXPECT_EQ(info.fileFlags, 0u);
  EXPECT_EQ(info.fileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
  EXPECT_EQ(info.fileType, static_cast<DWORD>(VFT_DLL));
}

// The block is filed under Chinese (PRC) and the manifest asks for no
// elevation; both are read from the module's resources directly.
TEST(VersionResourceTest, IsFiledUnderChineseWithAnAsInvokerManifest) {
  // Mapped as data, the DLL runs no code and its imports are not resolved; the handle serves for
  // resource calls only.
  HMODULE module = LoadLibraryExW(PluginPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  // Type 16 is RT_VERSION. The language a resource is filed under is independent of the 0409
  // inside its string table, which is why the English lookup below has to fail.
  EXPECT_NE(FindResourceExW(module, MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1),
                            MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)),
            nullptr);
  EXPECT_EQ(FindResourceExW(module, MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1),
                            MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)),
            nullptr);
  // Type 24 is RT_MANIFEST and 2 is the identifier customary for a DLL's manifest.
  HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifest, nullptr);
  const char* text = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
  // A resource is not null-terminated, so its length has to come from SizeofResource.
  std::string xml(text, SizeofResource(module, manifest));
  EXPECT_NE(xml.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(xml.find("uiAccess=\"false\""), std::string::npos);
  FreeLibrary(module);
}

}  // namespace
