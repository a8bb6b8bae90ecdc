#include "scribe/AppendLock.h"

#include <vector>

namespace {

// The mutex's name: the folder's path upper-cased and hashed (64-bit FNV-1a)
// so that any path fits a kernel object name and has no separators in it.
std::wstring MutexName(const std::wstring& folder) {
  std::vector<wchar_t> upper(folder.begin(), folder.end());
  if (!upper.empty()) {
    LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, folder.c_str(),
                 static_cast<int>(folder.size()), upper.data(), static_cast<int>(upper.size()));
  }
  unsigned long long hash = 14695981039346656037ull;
  for (const wchar_t unit : upper) {
    hash = (hash ^ static_cast<unsigned short>(unit)) * 1099511628211ull;
  }
  std::wstring name = L"Local\\Scribe.AppendLock.";
  for (int shift = 60; shift >= 0; shift -= 4) {
    name.push_back(L"0123456789ABCDEF"[(hash >> shift) & 0xF]);
  }
  return name;
}

}  // namespace

namespace scribe {

AppendLock::AppendLock(const std::wstring& folder) : mutex_(nullptr) {
  try {
    // Only the rights to wait and release are asked for, so that a process
    // of lower integrity can still open a mutex made by a higher one.
    mutex_ = CreateMutexExW(nullptr, MutexName(folder).c_str(), 0,
                            SYNCHRONIZE | MUTEX_MODIFY_STATE);
  } catch (...) {
    mutex_ = nullptr;
  }
}

AppendLock::~AppendLock() {
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

AppendLock::Scope::Scope(const AppendLock& lock) : held_(nullptr) {
  if (lock.mutex_ == nullptr) return;
  // An abandoned mutex (its holder ended mid-line) is held all the same.
  const DWORD result = WaitForSingleObject(lock.mutex_, kWaitMilliseconds);
  if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) held_ = lock.mutex_;
}

AppendLock::Scope::~Scope() {
  if (held_ != nullptr) ReleaseMutex(held_);
}

}  // namespace scribe
