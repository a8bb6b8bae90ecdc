/*
 * Resets the simulator around each test and reads its state back in a form tests can compare. A
 * camera test needs its window first, then the device initialised, then device 0 started in that
 * window. The journal takes two calls, one for the length and one for the text, and the line
 * reader splits that text.
 */
#include "SimulatorTesting.h"

namespace {

LRESULT CALLBACK PlainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void SimulatorTest::TearDown() {
  QelSim_Reset();
  DeleteFileW(DefaultPhotoPath());
}

void CameraTest::SetUp() {
  SimulatorTest::SetUp();
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = PlainProcedure;
  windowClass.lpszClassName = L"SimulatorCameraTestWindow";
  // The class stays registered, so a second camera test in the same process fails here; the result
  // is ignored because the first registration still serves.
  RegisterClassW(&windowClass);
  // A tool window shown without activation: Wine waits seconds for a window
  // manager when an activated top-level window goes.
  window = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"camera", WS_POPUP, 0, 0,
                           320, 240, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  ASSERT_EQ(1, Qel_InitDevice());
  ASSERT_EQ(1, Qel_StartDevice(0, window));
}

void CameraTest::TearDown() {
  SimulatorTest::TearDown();  // stops the camera before its window goes
  // Null when creation failed: googletest runs TearDown even after a fatal failure in SetUp.
  if (window != nullptr) DestroyWindow(window);
}

std::wstring ReadJournal() {
  const int length = QelSim_ReadJournal(nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'#');
  // The length excludes the terminator: 5 characters need a capacity of 6, and resize drops the
  // sixth.
  EXPECT_EQ(length, QelSim_ReadJournal(&text[0], length + 1));
  text.resize(length);
  return text;
}

std::vector<std::wstring> ReadJournalLines() {
  const std::wstring journal = ReadJournal();
  std::vector<std::wstring> lines;
  if (journal.empty()) {
    return lines;
  }
  std::size_t start = 0;
  for (std::size_t end; (end = journal.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
    lines.push_back(journal.substr(start, end - start));
  }
  // The rest counts as a line even when empty: "a\n" gives "a" and "".
  lines.push_back(journal.substr(start));
  return lines;
}

int LastErrorCode() {
  wchar_t text[kQelErrorTextCapacity] = {};
  int code = -1;
  Qel_GetLastError(text, &code);
  return code;
}


const wchar_t* DefaultPhotoPath() {
  // Built once, so the returned pointer stays valid; the process id keeps test programs running
  // together off each other's photo.
  static const std::wstring path = [] {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    return std::wstring(temp) + L"qelsim-tests-photo-" + std::to_wstring(GetCurrentProcessId()) +
           L".jpg";
  }();
  return path.c_str();
}

CardBuffers::CardBuffers() {
  for (int capacity : kQelCardFieldCapacity) {
    fields_.emplace_back(capacity);
  }
}

int CardBuffers::Read(const wchar_t* photoPath) {
  std::vector<WideBuffer>& f = fields_;
  return Qel_ReadIDCard(f[0].data(), f[1].data(), f[2].data(), f[3].data(), f[4].data(),
                        f[5].data(), f[6].data(), f[7].data(), f[8].data(), f[9].data(),
                        f[10].data(), f[11].data(), f[12].data(), photoPath);
}
