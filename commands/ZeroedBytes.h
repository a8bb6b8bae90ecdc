// A block of bytes handed out zero-filled.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

// Memory other than the system's pages that a block may come from and go
// back to: the script engine's, so that a block that becomes a result goes
// to the page as it is instead of being copied.
struct BlockMemory {
  void* (*allocate)(uint32_t size);
  void (*release)(void* block);
};

// Taken from the system's pages (VirtualAlloc), which arrive zero-filled:
// a block for the SDK to fill costs no pass of writing zeros, and a large one
// is given back whole when it goes. From a BlockMemory when one is given,
// and zeroed then. Empty (null data) when the memory cannot be had, or for
// a size of 0.
class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  explicit ZeroedBytes(size_t size, const BlockMemory* memory = nullptr) : memory_(memory) {
    if (size == 0) return;
    if (memory_ == nullptr) {
      data_ = static_cast<char*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    } else if (size <= UINT32_MAX) {
      data_ = static_cast<char*>(memory_->allocate(static_cast<uint32_t>(size)));
      if (data_ != nullptr) std::memset(data_, 0, size);
    }
    if (data_ != nullptr) size_ = size;
  }
  ~ZeroedBytes() { Release(); }
  ZeroedBytes(ZeroedBytes&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        memory_(other.memory_) {}
  ZeroedBytes& operator=(ZeroedBytes&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      memory_ = other.memory_;
    }
    return *this;
  }
  ZeroedBytes(const ZeroedBytes&) = delete;
  ZeroedBytes& operator=(const ZeroedBytes&) = delete;

  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  // Where the block came from: null for the system's pages.
  const BlockMemory* memory() const { return memory_; }

  // The block, which the caller now owns and gives back to memory(); this
  // is empty after.
  char* GiveUp() {
    size_ = 0;
    return std::exchange(data_, nullptr);
  }

 private:
  void Release() {
    if (data_ != nullptr) {
      if (memory_ == nullptr) VirtualFree(data_, 0, MEM_RELEASE);
      else memory_->release(data_);
    }
    data_ = nullptr;
    size_ = 0;
  }

  char* data_ = nullptr;
  size_t size_ = 0;
  const BlockMemory* memory_ = nullptr;
};
