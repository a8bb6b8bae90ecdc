#include "scribe/AppendLock.h"

#include <vector>

namespace {

// The section's name: the folder's path upper-cased and hashed (64-bit
// FNV-1a) so that any path fits a kernel object name and has no separators
// in it.
std::wstring SectionName(const std::wstring& folder) {
  std::vector<wchar_t> upper(folder.begin(), folder.end());
  if (!upper.empty()) {
    LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, folder.c_str(),
                 static_cast<int>(folder.size()), upper.data(), static_cast<int>(upper.size()));
  }
  unsigned long long hash = 14695981039346656037ull;
  for (const wchar_t unit : upper) {
    hash = (hash ^ static_cast<unsigned short>(unit)) * 1099511628211ull;
  }
  std::wstring name = L"Local\\Scribe.AppendOwner.";
  for (int shift = 60; shift >= 0; shift -= 4) {
    name.push_back(L"0123456789ABCDEF"[(hash >> shift) & 0xF]);
  }
  return name;
}

// Whether the thread of that id still runs. One that cannot be opened for
// want of rights runs, for all this process can tell.
bool ThreadRuns(LONG threadId) {
  const HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, static_cast<DWORD>(threadId));
  if (thread == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool runs = WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
  CloseHandle(thread);
  return runs;
}

// Waiting for a holder: a few rounds of giving the processor to another
// thread (a holder is in the middle of one write), then short sleeps.
void Pause(unsigned round) {
  if (round < 200) {
    SwitchToThread();
  } else {
    Sleep(1);
  }
}

}  // namespace

namespace scribe {

AppendLock::AppendLock(const std::wstring& folder) : section_(nullptr), owner_(nullptr) {
  try {
    section_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG),
                                  SectionName(folder).c_str());
  } catch (...) {
    section_ = nullptr;
  }
  if (section_ == nullptr) return;
  // A new section is zero-filled: the lock starts free.
  owner_ = static_cast<volatile LONG*>(
      MapViewOfFile(section_, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
  if (owner_ == nullptr) {
    CloseHandle(section_);
    section_ = nullptr;
  }
}

AppendLock::~AppendLock() {
  if (owner_ != nullptr) UnmapViewOfFile(const_cast<LONG*>(owner_));
  if (section_ != nullptr) CloseHandle(section_);
}

AppendLock::Scope::Scope(const AppendLock& lock)
    : held_(nullptr), self_(static_cast<LONG>(GetCurrentThreadId())) {
  volatile LONG* const owner = lock.owner_;
  if (owner == nullptr) return;
  LONG stalled = 0;  // the holder seen at the last look at the clock
  DWORD stalledSince = 0;
  bool ownerLooked = false;
  for (unsigned round = 0;; ++round) {
    const LONG seen = InterlockedCompareExchange(owner, self_, 0);
    // A holder of this thread's id is an ended thread whose id came again.
    if (seen == 0 || seen == self_) break;
    const DWORD now = GetTickCount();
    if (seen != stalled) {
      stalled = seen;
      stalledSince = now;
      ownerLooked = false;
    } else {
      const DWORD held = now - stalledSince;
      bool takeOver = held >= kWaitMilliseconds;
      if (!takeOver && held >= kDeadOwnerMilliseconds && !ownerLooked) {
        ownerLooked = true;
        takeOver = !ThreadRuns(seen);
      }
      // Taken over only from the holder seen: one that has moved on meanwhile
      // released it, and the next round tries again.
      if (takeOver && InterlockedCompareExchange(owner, self_, seen) == seen) break;
    }
    Pause(round);
  }
  held_ = owner;
}

AppendLock::Scope::~Scope() {
  // Released only while still this thread's: a waiter may have taken it
  // over from a holder that took too long.
  if (held_ != nullptr) InterlockedCompareExchange(held_, 0, self_);
}

}  // namespace scribe
