// What the simulator tests share: a fixture that starts from the defaults,
// one with a started camera and a folder for its files, the journal as
// text, and caller buffers that show what was written.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/sdk/QelCameraInterface.h"
#include "simulator/SimulatorControl.h"
#include "tests/util/TempFolder.h"

class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override { QelSim_Reset(); }
  void TearDown() override;
};

// Device 0 started in a visible window of 320 x 240 of the test's own, with
// a fresh folder for the files the camera writes.
class CameraTest : public SimulatorTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::wstring Path(const std::wstring& name) const { return folder / name; }

  testing_util::TempFolder folder;
  HWND window = nullptr;
};

std::wstring ReadJournal();
std::vector<std::wstring> ReadJournalLines();
// The code Qel_GetLastError reports now.
int LastErrorCode();
using testing_util::ReadBytes;

// Dispatches the thread's messages until done() holds or limitMs have
// passed; whether done() held.
template <typename Done>
bool PumpUntil(Done&& done, DWORD limitMs = 5000) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (done()) return true;
    if (GetTickCount() - start > limitMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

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

// Where a read without a photo path of its own writes the photo (in the
// temporary folder; removed after each test).
const wchar_t* DefaultPhotoPath();

// The thirteen field buffers of Qel_ReadIDCard, each of its capacity.
class CardBuffers {
 public:
  CardBuffers();
  int Read(const wchar_t* photoPath = DefaultPhotoPath());
  WideBuffer& operator[](int field) { return fields_[field]; }

 private:
  std::vector<WideBuffer> fields_;
};
