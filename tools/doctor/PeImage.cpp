#include "tools/doctor/PeImage.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace doctor {
namespace {

// Larger DLLs than this are not camera SDKs or log writers.
const DWORD kLargestImage = 256u * 1024 * 1024;

bool ReadWholeFile(const std::wstring& path, std::string* bytes, std::string* error) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = "cannot be opened (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kLargestImage;
  if (ok) {
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = bytes->empty() ||
         (ReadFile(file, &(*bytes)[0], static_cast<DWORD>(bytes->size()), &read, nullptr) &&
          read == bytes->size());
  }
  CloseHandle(file);
  if (!ok) *error = "cannot be read";
  return ok;
}

// Bounds-checked views of the file's bytes by file offset and by the
// virtual addresses (RVAs) the tables use.
class Image {
 public:
  explicit Image(const std::string& bytes) : bytes_(bytes) {}

  template <typename T>
  bool At(size_t offset, T* value) const {
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) return false;
    std::memcpy(value, bytes_.data() + offset, sizeof(T));
    return true;
  }

  void SetSections(std::vector<IMAGE_SECTION_HEADER> sections) { sections_ = std::move(sections); }

  // The file offset of an RVA, or false when no section holds it.
  bool OffsetOf(DWORD rva, size_t* offset) const {
    for (const IMAGE_SECTION_HEADER& s : sections_) {
      const DWORD size = std::max(s.Misc.VirtualSize, s.SizeOfRawData);
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < size) {
        const DWORD within = rva - s.VirtualAddress;
        if (within >= s.SizeOfRawData) return false;  // not in the file
        *offset = static_cast<size_t>(s.PointerToRawData) + within;
        return *offset < bytes_.size();
      }
    }
    return false;
  }

  template <typename T>
  bool AtRva(DWORD rva, T* value) const {
    size_t offset = 0;
    return OffsetOf(rva, &offset) && At(offset, value);
  }

  // A NUL-terminated name at an RVA; false when it runs off the file.
  bool NameAt(DWORD rva, std::string* name) const {
    size_t offset = 0;
    if (!OffsetOf(rva, &offset)) return false;
    const size_t end = bytes_.find('\0', offset);
    if (end == std::string::npos || end - offset > 4096) return false;
    name->assign(bytes_, offset, end - offset);
    return true;
  }

 private:
  const std::string& bytes_;
  std::vector<IMAGE_SECTION_HEADER> sections_;
};

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// 32-bit thunks (PE32) or 64-bit ones (PE32+): the ordinal flag is the top bit.
template <typename Thunk>
bool ReadThunks(const Image& image, DWORD rva, std::vector<std::string>* names) {
  const Thunk ordinalFlag = static_cast<Thunk>(1) << (sizeof(Thunk) * 8 - 1);
  for (size_t i = 0; i < 65536; ++i, rva += sizeof(Thunk)) {
    Thunk thunk = 0;
    if (!image.AtRva(rva, &thunk)) return false;
    if (thunk == 0) return true;
    if (thunk & ordinalFlag) {
      names->push_back("#" + std::to_string(static_cast<unsigned>(thunk & 0xFFFF)));
      continue;
    }
    std::string name;
    // The hint (two bytes) comes before the name.
    if (!image.NameAt(static_cast<DWORD>(thunk) + 2, &name)) return false;
    names->push_back(name);
  }
  return false;
}

bool ReadImports(const Image& image, const IMAGE_DATA_DIRECTORY& directory, bool wide,
                 PeImage* pe) {
  if (directory.VirtualAddress == 0 || directory.Size == 0) return true;
  for (DWORD rva = directory.VirtualAddress;; rva += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    IMAGE_IMPORT_DESCRIPTOR descriptor;
    if (!image.AtRva(rva, &descriptor)) return false;
    if (descriptor.Name == 0) return true;
    std::string dll;
    if (!image.NameAt(descriptor.Name, &dll)) return false;
    // Linkers that leave the lookup table out name the imports in the
    // address table only.
    const DWORD thunks =
        descriptor.OriginalFirstThunk != 0 ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
    std::vector<std::string>& names = pe->imports[Lower(dll)];
    if (!(wide ? ReadThunks<ULONGLONG>(image, thunks, &names)
               : ReadThunks<DWORD>(image, thunks, &names)))
      return false;
  }
}

bool ReadExports(const Image& image, const IMAGE_DATA_DIRECTORY& directory, PeImage* pe) {
  if (directory.VirtualAddress == 0 || directory.Size == 0) return true;
  IMAGE_EXPORT_DIRECTORY exports;
  if (!image.AtRva(directory.VirtualAddress, &exports)) return false;
  if (exports.NumberOfNames > 65536) return false;
  for (DWORD i = 0; i < exports.NumberOfNames; ++i) {
    DWORD nameRva = 0;
    std::string name;
    if (!image.AtRva(exports.AddressOfNames + i * sizeof(DWORD), &nameRva) ||
        !image.NameAt(nameRva, &name))
      return false;
    pe->exports.insert(name);
  }
  return true;
}

}  // namespace

bool ReadPeImage(const std::wstring& path, PeImage* pe, std::string* error) {
  *pe = PeImage();
  std::string bytes;
  if (!ReadWholeFile(path, &bytes, error)) return false;
  Image image(bytes);
  const std::string notPe = "is not a Windows program or DLL";
  IMAGE_DOS_HEADER dos;
  DWORD signature = 0;
  IMAGE_FILE_HEADER header;
  if (!image.At(0, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
      !image.At(static_cast<size_t>(dos.e_lfanew), &signature) || signature != IMAGE_NT_SIGNATURE ||
      !image.At(static_cast<size_t>(dos.e_lfanew) + sizeof(DWORD), &header)) {
    *error = notPe;
    return false;
  }
  const size_t optionalAt = static_cast<size_t>(dos.e_lfanew) + sizeof(DWORD) + sizeof(header);
  WORD magic = 0;
  if (!image.At(optionalAt, &magic)) {
    *error = notPe;
    return false;
  }
  const bool wide = magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
  DWORD directoryCount = 0;
  size_t directoriesAt = 0;
  if (wide) {
    IMAGE_OPTIONAL_HEADER64 optional;
    if (!image.At(optionalAt, &optional)) magic = 0;
    directoryCount = optional.NumberOfRvaAndSizes;
    directoriesAt = optionalAt + offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory);
  } else if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    IMAGE_OPTIONAL_HEADER32 optional;
    if (!image.At(optionalAt, &optional)) magic = 0;
    directoryCount = optional.NumberOfRvaAndSizes;
    directoriesAt = optionalAt + offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory);
  }
  if (magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC && magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    *error = notPe;
    return false;
  }
  IMAGE_DATA_DIRECTORY directories[IMAGE_NUMBEROF_DIRECTORY_ENTRIES] = {};
  for (DWORD i = 0; i < directoryCount && i < IMAGE_NUMBEROF_DIRECTORY_ENTRIES; ++i)
    if (!image.At(directoriesAt + i * sizeof(IMAGE_DATA_DIRECTORY), &directories[i])) {
      *error = notPe;
      return false;
    }

  std::vector<IMAGE_SECTION_HEADER> sections(header.NumberOfSections);
  const size_t sectionsAt = optionalAt + header.SizeOfOptionalHeader;
  for (size_t i = 0; i < sections.size(); ++i)
    if (!image.At(sectionsAt + i * sizeof(IMAGE_SECTION_HEADER), &sections[i])) {
      *error = "is damaged (its section table is cut off)";
      return false;
    }
  image.SetSections(std::move(sections));

  if (!ReadImports(image, directories[IMAGE_DIRECTORY_ENTRY_IMPORT], wide, pe)) {
    *error = "is damaged (its import table cannot be read)";
    return false;
  }
  if (!ReadExports(image, directories[IMAGE_DIRECTORY_ENTRY_EXPORT], pe)) {
    *error = "is damaged (its export table cannot be read)";
    return false;
  }
  // The one directory given by file offset rather than RVA.
  const IMAGE_DATA_DIRECTORY& security = directories[IMAGE_DIRECTORY_ENTRY_SECURITY];
  pe->hasCertificate =
      security.Size != 0 && security.VirtualAddress != 0 && security.VirtualAddress < bytes.size();
  return true;
}

std::vector<std::string> ImportsFrom(const PeImage& importer, const std::string& dllName) {
  const auto imported = importer.imports.find(Lower(dllName));
  return imported == importer.imports.end() ? std::vector<std::string>() : imported->second;
}

std::vector<std::string> MissingExports(const PeImage& importer, const std::string& dllName,
                                        const PeImage& exporter) {
  std::vector<std::string> missing;
  for (const std::string& name : ImportsFrom(importer, dllName))
    if (exporter.exports.count(name) == 0) missing.push_back(name);
  return missing;
}

}  // namespace doctor
