// MD5 digests of texts and files, computed by the MD5 routines of advapi32,
// which are looked up at run time and stay loaded once found.
#include "util/CStringAndFilePro.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

// The record the advapi32 routines work on; the digest ends up in its last
// 16 bytes. Zero-filled before use, so a digest that could not be computed
// reads as zeros.
struct Md5Context {
  unsigned long bitCount[2];
  unsigned long state[4];
  unsigned char block[64];
  unsigned char digest[16];
};
static_assert(sizeof(Md5Context) == 104, "advapi32 expects a 104-byte MD5 context");

using Md5InitRoutine = void(WINAPI*)(Md5Context*);
using Md5UpdateRoutine = void(WINAPI*)(Md5Context*, const unsigned char*, unsigned int);
using Md5FinalRoutine = void(WINAPI*)(Md5Context*);

struct Md5Routines {
  Md5InitRoutine init = nullptr;
  Md5UpdateRoutine update = nullptr;
  Md5FinalRoutine final = nullptr;
  bool available() const { return init != nullptr && update != nullptr && final != nullptr; }
};

template <typename Routine>
Routine FindRoutine(HMODULE library, const char* name) {
  // Through the generic function type, which converts to any other silently.
  return reinterpret_cast<Routine>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// Loaded on the first digest (thread-safe static initialisation). A library
// without all three routines is treated as no library: zero digests.
const Md5Routines& LoadMd5Routines() {
  static const Md5Routines routines = [] {
    Md5Routines found;
    if (HMODULE library = LoadLibraryA("advapi32.dll")) {
      found.init = FindRoutine<Md5InitRoutine>(library, "MD5Init");
      found.update = FindRoutine<Md5UpdateRoutine>(library, "MD5Update");
      found.final = FindRoutine<Md5FinalRoutine>(library, "MD5Final");
    }
    return found;
  }();
  return routines;
}

constexpr unsigned int kDigestTextSize = 33;  // 32 digits and the terminator

// Per thread, so that digests on two threads cannot overwrite each other.
thread_local char DigestTextBuffer[kDigestTextSize];

void FormatDigest(const Md5Context& context) {
  static const char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    DigestTextBuffer[2 * i] = kDigits[context.digest[i] >> 4];
    DigestTextBuffer[2 * i + 1] = kDigits[context.digest[i] & 0x0F];
  }
  DigestTextBuffer[32] = '\0';
}

void DigestBytes(const char* bytes, size_t count) {
  Md5Context context = {};
  const Md5Routines& md5 = LoadMd5Routines();
  if (md5.available()) {
    md5.init(&context);
    md5.update(&context, reinterpret_cast<const unsigned char*>(bytes),
               static_cast<unsigned int>(count));
    md5.final(&context);
  }
  FormatDigest(context);
}

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

class LocalBlock {
 public:
  explicit LocalBlock(SIZE_T bytes)
      : block_(static_cast<unsigned char*>(LocalAlloc(LPTR, bytes))) {}
  ~LocalBlock() {
    if (block_ != nullptr) {
      LocalFree(block_);
    }
  }
  LocalBlock(const LocalBlock&) = delete;
  LocalBlock& operator=(const LocalBlock&) = delete;
  unsigned char* get() const { return block_; }

 private:
  unsigned char* block_;
};

// The file is fed to MD5 in pieces of this size, so that a large file needs
// no memory block of its own size.
constexpr DWORD kFilePieceBytes = 1u << 20;

// Formats the file's digest, or an empty text when there is none to give (a
// missing, empty or unreadable file, or a size that is not a positive signed
// 32-bit value). false only when no memory could be had.
bool DigestFile(const wchar_t* fileName) {
  DigestTextBuffer[0] = '\0';
  Md5Context context = {};
  const FileHandle file(CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  DWORD sizeHigh = 0;
  const DWORD sizeLow = GetFileSize(file.get(), &sizeHigh);  // invalid handle: 0xFFFFFFFF
  const LONG size = static_cast<LONG>(sizeLow);
  if (file.get() == INVALID_HANDLE_VALUE || size <= 0 || sizeHigh != 0) {
    return true;
  }
  const Md5Routines& md5 = LoadMd5Routines();
  if (!md5.available()) {
    FormatDigest(context);
    return true;
  }
  const DWORD pieceBytes = sizeLow < kFilePieceBytes ? sizeLow : kFilePieceBytes;
  const LocalBlock piece(pieceBytes);
  if (piece.get() == nullptr) {
    return false;
  }
  md5.init(&context);
  for (DWORD left = sizeLow; left > 0;) {
    const DWORD wanted = left < pieceBytes ? left : pieceBytes;
    DWORD got = 0;
    if (!ReadFile(file.get(), piece.get(), wanted, &got, nullptr) || got == 0) {
      return true;  // unreadable, or shorter than it said: no digest
    }
    md5.update(&context, piece.get(), got);
    left -= got;
  }
  md5.final(&context);
  FormatDigest(context);
  return true;
}

}  // namespace

bool CStringAndFilePro::GetMD5FromString(const char* text, char* const output) {
  if (text == nullptr || output == nullptr) {
    return false;
  }
  DigestBytes(text, std::strlen(text));
  std::memcpy(output, DigestTextBuffer, kDigestTextSize);
  return true;
}

bool CStringAndFilePro::GetMD5FromString(const wchar_t* text, wchar_t* const output) {
  if (text == nullptr || output == nullptr) {
    return false;
  }
  try {
    // The digest is that of the text's ANSI bytes, as the 8-bit form sees it.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> ansi(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
    ConvertWChar2Char(text, ansi.data(), static_cast<int>(ansi.size()), CP_ACP);
    DigestBytes(ansi.data(), std::strlen(ansi.data()));
    ConvertChar2WChar(DigestTextBuffer, output, kDigestTextSize, CP_ACP);
    return true;
  } catch (...) {
    return false;
  }
}

bool CStringAndFilePro::GetMD5FromFile(const char* const fileName, char* const output) {
  if (fileName == nullptr || output == nullptr) {
    return false;
  }
  wchar_t wideName[MAX_PATH] = {};
  if (ConvertChar2WChar(fileName, wideName, MAX_PATH, CP_ACP) != 0) {
    return false;  // longer than the path limit
  }
  if (!DigestFile(wideName)) {
    return false;
  }
  std::memcpy(output, DigestTextBuffer, std::strlen(DigestTextBuffer) + 1);
  return true;
}

bool CStringAndFilePro::GetMD5FromFile(const wchar_t* const fileName, wchar_t* const output) {
  if (fileName == nullptr || output == nullptr) {
    return false;
  }
  if (!DigestFile(fileName)) {
    return false;
  }
  ConvertChar2WChar(DigestTextBuffer, output, kDigestTextSize, CP_ACP);
  return true;
}
