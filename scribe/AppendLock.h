// The lock that the writers of one log folder, in every process of the
// session, hold while they append a line.
#pragma once

#include <windows.h>

#include <string>

namespace scribe {

// Windows appends through a handle opened for FILE_APPEND_DATA alone
// atomically, but Wine (8.0) does not: it writes at the end-of-file size it
// read a moment before, so concurrent lines overwrite or split one another.
// A lock per folder makes appends whole on both.
//
// The lock is one word in a named shared-memory section: the id of the
// thread that holds it, 0 when free. Taking and releasing it are single
// interlocked operations, without a call into the kernel (a named mutex
// costs two round trips to Wine's server a line, several times the append
// itself). A waiter yields its processor, then sleeps, between tries.
// Holders keep it only for one append, so a holder that keeps it for long
// has ended without releasing it (its process was killed mid-line) or is
// stuck: after kDeadOwnerMilliseconds a waiter takes the lock over from a
// thread that no longer runs, and after kWaitMilliseconds from any holder,
// so the caller is never held up for long. When the section cannot be had
// (no such object allowed) the line is appended without the lock: on
// Windows it is still whole.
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
    volatile LONG* held_;
    LONG self_;
  };

  static constexpr DWORD kDeadOwnerMilliseconds = 20;
  static constexpr DWORD kWaitMilliseconds = 500;

 private:
  HANDLE section_;
  volatile LONG* owner_;
};

}  // namespace scribe
