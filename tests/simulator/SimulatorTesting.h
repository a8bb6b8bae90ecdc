// What the simulator tests share: a fixture that starts from the defaults,
// the journal as text, and caller buffers that show what was written.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/sdk/QelCameraInterface.h"
#include "simulator/SimulatorControl.h"

class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override { QelSim_Reset(); }
  void TearDown() override { QelSim_Reset(); }
};

std::wstring ReadJournal();
std::vector<std::wstring> ReadJournalLines();

// A caller's buffer of `capacity` elements and one guard element behind it,
// all '#' at first, so that a write beyond the capacity or any write at all
// shows.
template <typename Char>
class GuardedBuffer {
 public:
  explicit GuardedBuffer(int capacity)
      : capacity_(capacity), elements_(static_cast<std::size_t>(capacity) + 1, Char('#')) {}

  Char* data() { return elements_.data(); }
  int capacity() const { return capacity_; }

  // The capacity's elements, terminator or not.
  std::basic_string<Char> Contents() const {
    return std::basic_string<Char>(elements_.begin(), elements_.begin() + capacity_);
  }
  bool Terminated() const { return Contents().find(Char(0)) != std::basic_string<Char>::npos; }
  // Up to the terminator.
  std::basic_string<Char> Text() const { return Contents().substr(0, Contents().find(Char(0))); }
  bool GuardIntact() const { return elements_[capacity_] == Char('#'); }
  bool Untouched() const {
    return std::all_of(elements_.begin(), elements_.end(), [](Char c) { return c == Char('#'); });
  }

 private:
  int capacity_;
  std::vector<Char> elements_;
};

using WideBuffer = GuardedBuffer<wchar_t>;

// The thirteen field buffers of Qel_ReadIDCard, each of its capacity.
class CardBuffers {
 public:
  CardBuffers();
  int Read(const wchar_t* photoPath = L"photo.jpg");
  WideBuffer& operator[](int field) { return fields_[field]; }

 private:
  std::vector<WideBuffer> fields_;
};
