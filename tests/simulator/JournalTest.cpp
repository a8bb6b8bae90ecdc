// The journal: one line per call, as the call arrived, and how it is read.
#include <string>
#include <vector>

#include "SimulatorTesting.h"

namespace {

using Journaling = SimulatorTest;

TEST_F(Journaling, OneLinePerCallWithItsArgumentsAsTheyArrived) {
  QelSim_SetBase64("QUJD");
  QelSim_SetResult("Qel_CaptureImage", 0);  // failed calls are journaled alike
  QelSim_SetResult("Qel_ReadIDCard", 0);    // nor write a photo on drive C

  Qel_InitDevice();
  Qel_StartDevice(0, reinterpret_cast<HWND>(0x1002A));
  Qel_StartDevice(1, reinterpret_cast<HWND>(0xFEDCBA98));
  Qel_ResizeVideo(-1, 0, 2147483647, -2147483647 - 1);
  Qel_CaptureImage(2, L"C:\\scans\\\"a b\".jpg");
  Qel_CaptureImage(2, nullptr);
  Qel_CaptureImage(2, L"");
  Qel_Merge2Images(L"1.jpg", nullptr, L"D:\\\u7167\u7247.jpg", 3);
  int length = -1;
  Qel_EncodeBase64(L"a.jpg", &length);
  EXPECT_EQ(4, length);  // written after the entry value was journaled
  Qel_EncodeBase64(L"a.jpg", nullptr);
  WideBuffer error(kQelErrorTextCapacity);
  int code = 7;
  Qel_GetLastError(error.data(), &code);
  char base64[5];
  Qel_GetBase64String(base64, 4);
  Qel_ReleaseFingerRecognizer();
  CardBuffers().Read(L"C:\\photo.jpg");

  const std::wstring buffers13 =
      L"buffer, buffer, buffer, buffer, buffer, buffer, buffer, buffer, buffer, buffer, "
      L"buffer, buffer, buffer";
  const std::vector<std::wstring> expected = {
      L"Qel_InitDevice()",
      L"Qel_StartDevice(0, 0x0001002A)",
      L"Qel_StartDevice(1, 0xFEDCBA98)",
      L"Qel_ResizeVideo(-1, 0, 2147483647, -2147483648)",
      L"Qel_CaptureImage(2, \"C:\\scans\\\"a b\".jpg\")",
      L"Qel_CaptureImage(2, null)",
      L"Qel_CaptureImage(2, \"\")",
      L"Qel_Merge2Images(\"1.jpg\", null, \"D:\\\u7167\u7247.jpg\", 3)",
      L"Qel_EncodeBase64(\"a.jpg\", &-1)",
      L"Qel_EncodeBase64(\"a.jpg\", null)",
      L"Qel_GetLastError(buffer, &7)",
      L"Qel_GetBase64String(buffer, 4)",
      L"Qel_ReleaseFingerRecognizer()",
      L"Qel_ReadIDCard(" + buffers13 + L", \"C:\\photo.jpg\")",
  };
  EXPECT_EQ(expected, ReadJournalLines());
}

TEST_F(Journaling, CopiedOnlyWhenItAndItsTerminatorFit) {
  WideBuffer empty(1);
  EXPECT_EQ(0, QelSim_ReadJournal(empty.data(), 1));
  EXPECT_TRUE(empty.Terminated());

  Qel_StopDevice(12);
  const std::wstring line = L"Qel_StopDevice(12)";
  const int length = static_cast<int>(line.size());
  EXPECT_EQ(length, QelSim_ReadJournal(nullptr, 0));
  WideBuffer tooSmall(length);
  EXPECT_EQ(length, QelSim_ReadJournal(tooSmall.data(), length));
  EXPECT_TRUE(tooSmall.Untouched());
  WideBuffer exact(length + 1);
  EXPECT_EQ(length, QelSim_ReadJournal(exact.data(), length + 1));
  EXPECT_EQ(line, exact.Text());
  EXPECT_TRUE(exact.GuardIntact());
}

TEST_F(Journaling, ClearingEmptiesOnlyTheJournal) {
  QelSim_SetResult("Qel_InitDevice", 0);
  Qel_InitDevice();
  QelSim_ClearJournal();
  EXPECT_EQ(L"", ReadJournal());
  EXPECT_EQ(0, Qel_InitDevice());
  EXPECT_EQ(L"Qel_InitDevice()", ReadJournal());
}

// A long session keeps only the recent calls: the journal stops growing,
// the oldest calls go first, the newest call stays whole even when it alone
// is longer than the bound.
TEST_F(Journaling, KeepsTheRecentCallsWithinABound) {
  QelSim_SetResult("Qel_CaptureImage", 0);
  const std::wstring path(2000, L'p');
  for (int i = 0; i < 2000; ++i) Qel_CaptureImage(i, path.c_str());
  const std::vector<std::wstring> lines = ReadJournalLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_LT(lines.size(), 2000u) << "nothing was dropped";
  EXPECT_GT(lines.size(), 100u) << "far more was dropped than the bound asks";
  EXPECT_EQ(lines.back(), L"Qel_CaptureImage(1999, \"" + path + L"\")");
  EXPECT_EQ(lines.front(), L"Qel_CaptureImage(" + std::to_wstring(2000 - lines.size()) + L", \"" +
                               path + L"\")")
      << "calls are missing between the oldest kept and the newest";

  const std::wstring huge(3 << 20, L'h');
  Qel_CaptureImage(7, huge.c_str());
  EXPECT_EQ(ReadJournal(), L"Qel_CaptureImage(7, \"" + huge + L"\")");
}

}  // namespace
