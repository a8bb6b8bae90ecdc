// The lock that the writers of one log folder, in every process of the
// session, hold while they append a line.
#pragma once

#include <windows.h>

#include <string>

namespace scribe {

// Windows appends through a handle opened for FILE_APPEND_DATA alone
// atomically, but Wine (8.0) does not: it writes at the end-of-file size it
// read a moment before, so concurrent lines overwrite or split one another.
// A named mutex per folder makes appends whole on both. When the mutex
// cannot be had (no such object allowed, or a writer that keeps it for
// longer than kWaitMilliseconds) the line is appended without it: on
// Windows it is still whole, and the caller is never held up for long.
class AppendLock {
 public:
  // folder: the full path as the writer keeps it; writers that spell one
  // folder alike (case aside) share the lock.
  explicit AppendLock(const std::wstring& folder);
  ~AppendLock();
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;

  // Holds the lock for its lifetime, when it could be taken.
  class Scope {
   public:
    explicit Scope(const AppendLock& lock);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    HANDLE held_;
  };

  static constexpr DWORD kWaitMilliseconds = 500;

 private:
  HANDLE mutex_;
};

}  // namespace scribe
