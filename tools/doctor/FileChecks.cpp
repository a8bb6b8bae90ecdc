/*
 * Examines the plug-in DLL first, then the DLLs it depends on in the same folder, and turns the
 * results into findings. CheckFiles reads the plug-in's PE image once and hands it to
 * CheckDependency, because its import table decides what the neighbours must export; a plug-in
 * that is absent or unreadable therefore ends the group after one fault. Each DllFile carries its
 * parsed image and read flag on to the SDK comparison and the signature check, which leave out
 * files that were not read. Signatures come last and share a single finding.
 */
#include "tools/doctor/FileChecks.h"

#include "host/PluginModule.h"
#include "tools/doctor/FileFacts.h"
#include "tools/doctor/InstallRecords.h"
#include "tools/doctor/PeImage.h"
#include "tools/doctor/Signature.h"

namespace doctor {

const wchar_t kSdkDll[] = L"QelCameraInterface.dll";
const wchar_t kScribeDll[] = L"Scribe.dll";

namespace {

std::string ReinstallTodo() {
  return ReinstallFilesTodo() + ", which puts the three DLLs side by side";
}

std::string SdkTodo() {
  return "put the QelCameraInterface.dll of the camera's vendor (the one the package shipped) "
         "beside npVistrel.dll, or " + ReinstallFilesTodo();
}

std::string VersionText(const std::wstring& path) {
  const std::string version = FileVersionOf(path);
  return version.empty() ? "no version resource" : "version " + version;
}

std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

// While read is false, image says nothing about the file, so whoever uses image has to test read
// first.
struct DllFile {
  std::wstring path;
  PeImage image;
  bool read = false;
};

// A DLL the plug-in imports from, beside it: there, a PE image, and
// exporting every name the plug-in imports from it.
DllFile CheckDependency(FindingList& findings, const std::wstring& folder, const wchar_t* name,
                        const PeImage& plugin, const std::string& todo) {
  DllFile file;
  file.path = folder + L"\\" + name;
  // Serves twice: as the check's name in the findings and as the DLL name under which the
  // plug-in's imports are looked up.
  const std::string label = Utf8(name);
  if (!IsFile(file.path)) {
    findings.Fault(label,
                   "not beside npVistrel.dll in " + Utf8(folder) +
                       ": the plug-in does not load, or takes another copy from the PATH",
                   todo);
    return file;
  }
  std::string error;
  if (!ReadPeImage(file.path, &file.image, &error)) {
    findings.Fault(label, Utf8(file.path) + " " + error, todo);
    return file;
  }
  // Set before the exports are compared, so that a DLL that lacks names still has its SDK kind and
  // its signature judged.
  file.read = true;
  const std::vector<std::string> missing = MissingExports(plugin, label, file.image);
  if (!missing.empty()) {
    findings.Fault(label,
                   Utf8(file.path) + " (" + VersionText(file.path) + ") lacks " +
                       NameList(missing) +
                       ", which npVistrel.dll imports: the plug-in does not "
                       "load",
                   todo);
    return file;
  }
  findings.Ok(label, Utf8(file.path) + ", " + VersionText(file.path) + ", exports all " +
                         std::to_string(ImportsFrom(plugin, label).size()) +
                         " names npVistrel.dll imports from it");
  return file;
}

bool Contains(const std::wstring& text, const wchar_t* piece) {
  return text.find(piece) != std::wstring::npos;
}

// Which SDK it is, against the one the registered package says it carried.
void CheckSdkKind(FindingList& findings, const DllFile& sdk, const std::wstring& description) {
  // The exports tell what lies on the disk, the description what the package claimed to carry. An
  // empty description makes both package flags false, and then either kind of SDK ends in Ok:
  // without a claim there is nothing to contradict.
  const bool simulator = IsVirtualCamera(sdk.image);
  const bool packageVirtual = Contains(description, L"virtual camera");
  const bool packageVendor = Contains(description, L"vendor");
  if (simulator && packageVendor) {
    findings.Fault("camera SDK",
                   "the virtual camera (a simulated device) sits beside the plug-in, but the "
                   "registered package is the one with the vendor's camera SDK",
                   SdkTodo());
  } else if (simulator) {
    findings.Ok("camera SDK",
                "the virtual camera (a simulated device, for trials and tests): a counter PC "
                "with a real camera needs the package with the vendor's camera SDK");
  } else if (packageVirtual) {
    findings.Warning("camera SDK",
                     "a vendor's camera SDK replaces the virtual camera that the registered "
                     "package carried",
                     "nothing, if it was put there on purpose; the vendor's build of the "
                     "package carries it and says so");
  } else {
    findings.Ok("camera SDK", "a vendor's camera SDK (not the virtual camera)");
  }
}

// Folds the files into one finding that takes the worst verdict. With a valid plug-in, an SDK that
// is neither valid nor broken and a broken Scribe.dll, worst goes from kOk to kWarning and ends at
// kFault, and the text still lists all three. The first element must be the plug-in, since its
// folder decides which files are named without their path.
void CheckSignatures(FindingList& findings, const std::vector<const DllFile*>& files) {
  Verdict worst = Verdict::kOk;
  std::string found;
  for (const DllFile* file : files) {
    if (!file->read) continue;
    const SignatureCheck check = CheckSignature(file->path, file->image.hasCertificate);
    const Verdict verdict = check.state == SignatureState::kValid    ? Verdict::kOk
                            : check.state == SignatureState::kBroken ? Verdict::kFault
                                                                     : Verdict::kWarning;
    // Relies on the order in which Verdict declares its values, from kOk up to kFault.
    if (verdict > worst) worst = verdict;
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // taken as the name.
    std::wstring name = file->path.substr(file->path.find_last_of(L"\\/") + 1);
    // A bridge elsewhere than beside the plug-in is named by its path.
    if (_wcsicmp(FolderOf(file->path).c_str(), FolderOf(files.front()->path).c_str()) != 0)
      name = file->path;
    found += (found.empty() ? "" : "; ") + Utf8(name) + " " + check.detail;
  }
  if (found.empty()) return;
  const char* todo = worst == Verdict::kFault
                         ? "replace the files from the package: a signed file that changed was "
                           "altered after it was built"
                         : "where allow-listing needs signatures, install the signed build of "
                           "the package (scripts/package with a certificate)";
  findings.Add("signatures", worst, found, worst == Verdict::kOk ? "" : todo);
}

}  // namespace

// Both kinds of SDK have the same file name, so the decision rests on one exported name.
bool IsVirtualCamera(const PeImage& sdk) { return sdk.exports.count("QelSim_Reset") != 0; }

void CheckFiles(const ExaminedPlugin& plugin, std::vector<Finding>& all) {
  FindingList findings(all, "files");
  DllFile main;
  main.path = plugin.path;
  const std::string where = Utf8(plugin.path) + " (" + plugin.how + ")";
  if (!IsFile(plugin.path)) {
    findings.Fault("npVistrel.dll", where + " does not exist", ReinstallTodo());
    return;
  }
  std::string error;
  if (!ReadPeImage(plugin.path, &main.image, &error)) {
    findings.Fault("npVistrel.dll", where + " " + error, ReinstallTodo());
    return;
  }
  main.read = true;
  host::PluginVersionInfo info;
  if (!host::ReadPluginVersionInfo(plugin.path, &info, &error)) {
    // No return here: the image was read, so the imports and signatures can still be checked.
    findings.Fault("npVistrel.dll",
                   where + ": its version resource cannot be read (" + error +
                       "), so browsers do not register it",
                   ReinstallTodo());
  } else {
    findings.Ok("npVistrel.dll", where + ", " + VersionText(plugin.path) + ", MIME type " +
                                     info.mimeType + ", extension " + info.fileExtents);
  }

  const std::wstring folder = FolderOf(plugin.path);
  const DllFile scribe = CheckDependency(findings, folder, kScribeDll, main.image, ReinstallTodo());
  const DllFile sdk = CheckDependency(findings, folder, kSdkDll, main.image, SdkTodo());
  if (sdk.read) CheckSdkKind(findings, sdk, plugin.description);
  std::vector<DllFile> bridges;
  for (const std::wstring& program : plugin.bridgePrograms) {
    DllFile bridge;
    bridge.path = program;
    // A bridge that is absent or unreadable gets no finding here; its read flag stays false and
    // the signature check passes over it.
    bridge.read = IsFile(program) && ReadPeImage(program, &bridge.image, &error);
    bridges.push_back(bridge);
  }
  // Holds pointers into bridges, so that vector must be complete by now: a later push_back could
  // move its elements and leave these pointers dangling.
  std::vector<const DllFile*> signedFiles = {&main, &scribe, &sdk};
  for (const DllFile& bridge : bridges) signedFiles.push_back(&bridge);
  CheckSignatures(findings, signedFiles);
}

}  // namespace doctor
