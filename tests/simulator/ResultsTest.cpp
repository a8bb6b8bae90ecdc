// What the int operations answer: the standing result, the queued ones
// before it, and the defaults QelSim_Reset restores.
#include <functional>
#include <string>
#include <vector>

#include "SimulatorTesting.h"

namespace {

struct IntOperation {
  const char* name;
  std::function<int()> call;
};

// Every int operation, called so that it answers its result as it is.
std::vector<IntOperation> IntOperations() {
  static wchar_t text[kQelBarcodeValueCapacity];
  static wchar_t text2[kQelBarcodeTypeCapacity];
  static char base64[8];
  static int number;
  return {
      {"Qel_InitDevice", [] { return Qel_InitDevice(); }},
      {"Qel_ReleaseDevice", [] { return Qel_ReleaseDevice(); }},
      {"Qel_GetDeviceCount", [] { return Qel_GetDeviceCount(); }},
      {"Qel_StartDevice", [] { return Qel_StartDevice(0, nullptr); }},
      {"Qel_StopDevice", [] { return Qel_StopDevice(0); }},
      {"Qel_ResizeVideo", [] { return Qel_ResizeVideo(0, 0, 10, 10); }},
      {"Qel_SetResolution", [] { return Qel_SetResolution(0, 640, 480); }},
      {"Qel_GetResolution", [] { return Qel_GetResolution(0, 0, &number, &number); }},
      {"Qel_SetVideoAngle", [] { return Qel_SetVideoAngle(0, 90); }},
      {"Qel_SetCutPageType", [] { return Qel_SetCutPageType(0, 1); }},
      {"Qel_SetColorMode", [] { return Qel_SetColorMode(0, 1); }},
      {"Qel_SetImageProperty", [] { return Qel_SetImageProperty(0, 1, 2); }},
      {"Qel_SetDeviceProperty", [] { return Qel_SetDeviceProperty(0, 1, 2); }},
      {"Qel_CaptureImage", [] { return Qel_CaptureImage(0, L"a.jpg"); }},
      {"Qel_StartRecording", [] { return Qel_StartRecording(0, L"a.mp4"); }},
      {"Qel_MakeMultiPageFile", [] { return Qel_MakeMultiPageFile(L"a.pdf", 0, 0); }},
      {"Qel_Merge2Images", [] { return Qel_Merge2Images(L"a.jpg", L"b.jpg", L"c.jpg", 0); }},
      {"Qel_ReadIDCard", [] { return CardBuffers().Read(); }},
      {"Qel_EncodeBase64", [] { return Qel_EncodeBase64(L"a.jpg", &number); }},
      {"Qel_GetBase64String", [] { return Qel_GetBase64String(base64, 4); }},
      {"Qel_FaceVertify", [] { return Qel_FaceVertify(L"a.jpg", L"b.jpg", &number); }},
      {"Qel_RecognizeBarcode", [] { return Qel_RecognizeBarcode(L"a.jpg", 0, text2, text); }},
      {"Qel_GetDeviceDetails", [] { return Qel_GetDeviceDetails(kQelDetailCompany, text); }},
      {"Qel_StartLivingRecognize", [] { return Qel_StartLivingRecognize(0, 1, 10); }},
      {"Qel_InitFingerRecognizer", [] { return Qel_InitFingerRecognizer(); }},
      {"Qel_CaptureFinger", [] { return Qel_CaptureFinger(L"f.dat"); }},
      {"Qel_MatchFinger", [] { return Qel_MatchFinger(L"f.dat", L"g.dat"); }},
      {"Qel_GetLastError", [] { return Qel_GetLastError(text, &number); }},
  };
}

using Results = SimulatorTest;

TEST_F(Results, EveryIntOperationAnswersOneByDefault) {
  QelSim_AddBarcode(L"QR", L"x");  // so that entry 0 exists
  for (const IntOperation& operation : IntOperations()) {
    EXPECT_EQ(1, operation.call()) << operation.name;
  }
}

// Distinct results for all at once: an operation that answers another's
// result, or journals under another's name, shows.
TEST_F(Results, EachOperationAnswersAndJournalsUnderItsOwnName) {
  QelSim_AddBarcode(L"QR", L"x");
  const std::vector<IntOperation> operations = IntOperations();
  for (std::size_t i = 0; i < operations.size(); ++i) {
    ASSERT_TRUE(QelSim_SetResult(operations[i].name, 1 + static_cast<int>(i)));
  }
  for (std::size_t i = 0; i < operations.size(); ++i) {
    EXPECT_EQ(1 + static_cast<int>(i), operations[i].call()) << operations[i].name;
  }
  const std::vector<std::wstring> lines = ReadJournalLines();
  ASSERT_EQ(operations.size(), lines.size());
  for (std::size_t i = 0; i < operations.size(); ++i) {
    const std::string name = operations[i].name;
    EXPECT_EQ(0u, lines[i].rfind(std::wstring(name.begin(), name.end()) + L"(", 0)) << lines[i];
  }
}

TEST_F(Results, StandingResultHoldsForEveryCallUntilChanged) {
  ASSERT_TRUE(QelSim_SetResult("Qel_StartDevice", 0));
  EXPECT_EQ(0, Qel_StartDevice(0, nullptr));
  EXPECT_EQ(0, Qel_StartDevice(0, nullptr));
  EXPECT_EQ(1, Qel_StopDevice(0));
  ASSERT_TRUE(QelSim_SetResult("Qel_StartDevice", -7));
  EXPECT_EQ(-7, Qel_StartDevice(0, nullptr));
  ASSERT_TRUE(QelSim_SetResult("Qel_GetDeviceCount", 3));
  EXPECT_EQ(3, Qel_GetDeviceCount());
}

TEST_F(Results, QueuedResultsComeFirstOneEachInOrderThenTheStandingOne) {
  const int first[] = {0, 5};
  const int second[] = {0};
  ASSERT_TRUE(QelSim_QueueResults("Qel_CaptureImage", first, 2));
  ASSERT_TRUE(QelSim_QueueResults("Qel_CaptureImage", second, 1));  // behind the first
  ASSERT_TRUE(QelSim_SetResult("Qel_CaptureImage", 9));             // does not drop the queue
  EXPECT_EQ(1, Qel_StartRecording(0, L"a.mp4"));  // another operation's queue is its own
  const int expected[] = {0, 5, 0, 9, 9};
  for (int result : expected) {
    EXPECT_EQ(result, Qel_CaptureImage(0, L"a.jpg"));
  }
}

TEST_F(Results, RefusesWhatNamesNoIntOperationAndUnusableQueues) {
  const int results[] = {0};
  EXPECT_FALSE(QelSim_SetResult(nullptr, 0));
  EXPECT_FALSE(QelSim_SetResult("Qel_Bogus", 0));
  EXPECT_FALSE(QelSim_SetResult("qel_initdevice", 0));
  EXPECT_FALSE(QelSim_SetResult("Qel_ReleaseFingerRecognizer", 0));  // returns nothing
  EXPECT_FALSE(QelSim_QueueResults("Qel_Bogus", results, 1));
  EXPECT_FALSE(QelSim_QueueResults("Qel_InitDevice", results, -1));
  EXPECT_FALSE(QelSim_QueueResults("Qel_InitDevice", nullptr, 1));
  EXPECT_TRUE(QelSim_QueueResults("Qel_InitDevice", nullptr, 0));
  EXPECT_EQ(1, Qel_InitDevice());
}

TEST_F(Results, ResetRestoresEveryDefault) {
  const int queued[] = {0, 0};
  QelSim_SetResult("Qel_InitDevice", 0);
  QelSim_QueueResults("Qel_StopDevice", queued, 2);
  QelSim_SetResult("Qel_GetDeviceCount", 4);
  QelSim_SetLastError(12, L"jammed");
  const int resolutions[] = {320, 240};
  QelSim_SetResolutions(resolutions, 1);
  QelSim_SetCardField(kQelCardName, L"Name");
  QelSim_AddBarcode(L"QR", L"x");
  QelSim_SetDeviceDetail(kQelDetailCompany, L"Halvane");
  QelSim_SetBase64("QUJD");
  QelSim_SetBase64Length(99);
  QelSim_SetSimilarity(80);
  QelSim_SetMisbehaviour(kQelSimUnterminatedTexts);
  Qel_InitDevice();

  QelSim_Reset();

  EXPECT_EQ(L"", ReadJournal());
  EXPECT_EQ(1, Qel_InitDevice());
  EXPECT_EQ(1, Qel_StopDevice(0));
  EXPECT_EQ(1, Qel_GetDeviceCount());
  WideBuffer error(kQelErrorTextCapacity);
  int code = -1;
  EXPECT_EQ(1, Qel_GetLastError(error.data(), &code));
  EXPECT_EQ(0, code);
  EXPECT_TRUE(error.Terminated());
  EXPECT_EQ(L"", error.Text());
  std::vector<std::pair<int, int>> list;
  int width = 0, height = 0;
  for (int i = 0; Qel_GetResolution(0, i, &width, &height) == 1; ++i) {
    list.emplace_back(width, height);
  }
  EXPECT_EQ((std::vector<std::pair<int, int>>{{640, 480}, {1280, 720}, {1920, 1080}}), list);
  CardBuffers card;
  EXPECT_EQ(1, card.Read());
  EXPECT_TRUE(card[kQelCardName].Terminated());
  EXPECT_EQ(L"", card[kQelCardName].Text());
  WideBuffer type(kQelBarcodeTypeCapacity), value(kQelBarcodeValueCapacity);
  EXPECT_EQ(0, Qel_RecognizeBarcode(L"a.jpg", 0, type.data(), value.data()));
  WideBuffer detail(kQelDeviceDetailCapacity);
  EXPECT_EQ(1, Qel_GetDeviceDetails(kQelDetailCompany, detail.data()));
  EXPECT_EQ(L"", detail.Text());
  int length = -1;
  EXPECT_EQ(1, Qel_EncodeBase64(L"a.jpg", &length));
  EXPECT_EQ(0, length);
  int similarity = -1;
  EXPECT_EQ(1, Qel_FaceVertify(L"a.jpg", L"b.jpg", &similarity));
  EXPECT_EQ(0, similarity);
}

}  // namespace
