// A block of bytes that the system hands out zero-filled.
#pragma once

#include <windows.h>

#include <cstddef>
#include <utility>

// Taken from the system's pages (VirtualAlloc), which arrive zero-filled:
// a block for the SDK to fill costs no pass of writing zeros, and a large one
// is given back whole when it goes. Empty (null data) when the memory cannot
// be had, or for a size of 0.
class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  explicit ZeroedBytes(size_t size)
      : data_(size == 0 ? nullptr
                        : static_cast<char*>(
                              VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))),
        size_(data_ != nullptr ? size : 0) {}
  ~ZeroedBytes() { Release(); }
  ZeroedBytes(ZeroedBytes&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  ZeroedBytes& operator=(ZeroedBytes&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ZeroedBytes(const ZeroedBytes&) = delete;
  ZeroedBytes& operator=(const ZeroedBytes&) = delete;

  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void Release() {
    if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
    data_ = nullptr;
    size_ = 0;
  }

  char* data_ = nullptr;
  size_t size_ = 0;
};
