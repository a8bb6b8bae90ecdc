// What the int operations answer: the standing result, the queued ones
// before it, and the defaults QelSim_Reset restores.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "SimulatorTesting.h"

namespace {

struct IntOperation {
  const char* name;
  std::function<int()> call;
};

// Every int operation, called in an order in which each can do its work
// with a window to show the video and a folder for the files.
std::vector<IntOperation> IntOperations(HWND window, const testing_util::TempFolder& folder) {
  static wchar_t text[kQelBarcodeValueCapacity];
  static wchar_t text2[kQelBarcodeTypeCapacity];
  static char base64[8];
  static int number;
  static std::wstring image, video, pdf, merged, photo, finger;
  image = folder / L"a.jpg";
  video = folder / L"a.avi";
  pdf = folder / L"a.pdf";
  merged = folder / L"merged.jpg";
  photo = folder / L"photo.jpg";
  finger = folder / L"f.dat";
  return {
      {"Qel_InitDevice", [] { return Qel_InitDevice(); }},
      {"Qel_GetDeviceCount", [] { return Qel_GetDeviceCount(); }},
      {"Qel_StartDevice", [window] { return Qel_StartDevice(0, window); }},
      {"Qel_ResizeVideo", [] { return Qel_ResizeVideo(0, 0, 10, 10); }},
      {"Qel_SetResolution", [] { return Qel_SetResolution(0, 640, 480); }},
      {"Qel_GetResolution", [] { return Qel_GetResolution(0, 0, &number, &number); }},
      {"Qel_SetVideoAngle", [] { return Qel_SetVideoAngle(0, 90); }},
      {"Qel_SetCutPageType", [] { return Qel_SetCutPageType(0, 1); }},
      {"Qel_SetColorMode", [] { return Qel_SetColorMode(0, 1); }},
      {"Qel_SetImageProperty", [] { return Qel_SetImageProperty(0, 1, 2); }},
      {"Qel_SetDeviceProperty", [] { return Qel_SetDeviceProperty(0, 1, 0); }},
      {"Qel_CaptureImage", [] { return Qel_CaptureImage(0, image.c_str()); }},
      {"Qel_StartRecording", [] { return Qel_StartRecording(0, video.c_str()); }},
      {"Qel_StartLivingRecognize", [] { return Qel_StartLivingRecognize(0, 1, 10); }},
      {"Qel_StopDevice", [] { return Qel_StopDevice(0); }},
      {"Qel_MakeMultiPageFile", [] { return Qel_MakeMultiPageFile(pdf.c_str(), 0, 0); }},
      {"Qel_Merge2Images",
       [] { return Qel_Merge2Images(image.c_str(), image.c_str(), merged.c_str(), 0); }},
      {"Qel_ReadIDCard", [] { return CardBuffers().Read(photo.c_str()); }},
      {"Qel_EncodeBase64", [] { return Qel_EncodeBase64(photo.c_str(), &number); }},
      {"Qel_GetBase64String", [] { return Qel_GetBase64String(base64, 4); }},
      {"Qel_FaceVertify", [] { return Qel_FaceVertify(photo.c_str(), photo.c_str(), &number); }},
      {"Qel_RecognizeBarcode", [] { return Qel_RecognizeBarcode(image.c_str(), 0, text2, text); }},
      {"Qel_GetDeviceDetails", [] { return Qel_GetDeviceDetails(kQelDetailCompany, text); }},
      {"Qel_InitFingerRecognizer", [] { return Qel_InitFingerRecognizer(); }},
      {"Qel_CaptureFinger", [] { return Qel_CaptureFinger(finger.c_str()); }},
      {"Qel_MatchFinger", [] { return Qel_MatchFinger(finger.c_str(), finger.c_str()); }},
      {"Qel_GetLastError", [] { return Qel_GetLastError(text, &number); }},
      {"Qel_ReleaseDevice", [] { return Qel_ReleaseDevice(); }},
  };
}

class Results : public CameraTest {
 protected:
  std::vector<IntOperation> Operations() { return IntOperations(window, folder); }
};

TEST_F(Results, EveryIntOperationAnswersOneWhenItCanDoItsWork) {
  QelSim_AddBarcode(L"QR", L"x");  // so that entry 0 exists
  for (const IntOperation& operation : Operations()) {
    EXPECT_EQ(1, operation.call()) << operation.name << ", code " << LastErrorCode();
  }
  // Every operation of the SDK header that has a result is among them.
  const char* const sdkNames[] = {
#include "SdkOperationNames.inc"
  };
  std::set<std::string> called;
  for (const IntOperation& operation : Operations()) called.insert(operation.name);
  for (const char* name : sdkNames) {
    if (std::string(name) != "Qel_ReleaseFingerRecognizer") {
      EXPECT_EQ(1u, called.count(name)) << name;
    }
  }
}

// Distinct results for all at once: an operation that answers another's
// result, or journals under another's name, shows.
TEST_F(Results, EachOperationAnswersAndJournalsUnderItsOwnName) {
  QelSim_AddBarcode(L"QR", L"x");
  const std::vector<IntOperation> operations = Operations();
  for (std::size_t i = 0; i < operations.size(); ++i) {
    ASSERT_TRUE(QelSim_SetResult(operations[i].name, 1 + static_cast<int>(i)));
  }
  QelSim_ClearJournal();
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
  // Another operation's queue is its own.
  EXPECT_EQ(1, Qel_StartRecording(0, Path(L"a.avi").c_str()));
  const int expected[] = {0, 5, 0, 9, 9};
  for (int result : expected) {
    EXPECT_EQ(result, Qel_CaptureImage(0, Path(L"a.jpg").c_str()));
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

// What the simulator answers by default, as texts that compare and show
// well: every default that a QelSim_ control can change.
std::vector<std::wstring> ObservedDefaults(const testing_util::TempFolder& folder) {
  std::vector<std::wstring> facts;
  auto note = [&facts](const std::wstring& what, const std::wstring& value) {
    facts.push_back(what + L": " + value);
  };
  WideBuffer error(kQelErrorTextCapacity);
  int code = -1;
  Qel_GetLastError(error.data(), &code);
  note(L"error", std::to_wstring(code) + L" " + error.Text());
  note(L"init", std::to_wstring(Qel_InitDevice()));
  note(L"stop device 5",
       std::to_wstring(Qel_StopDevice(5)) + L" " + std::to_wstring(LastErrorCode()));
  note(L"count", std::to_wstring(Qel_GetDeviceCount()));
  int width = 0, height = 0;
  for (int i = 0; Qel_GetResolution(0, i, &width, &height) == 1; ++i) {
    note(L"resolution", std::to_wstring(width) + L"x" + std::to_wstring(height));
  }
  CardBuffers card;
  note(L"read", std::to_wstring(card.Read((folder / L"photo.jpg").c_str())));
  for (int field = 0; field < kQelCardFieldCount; ++field) note(L"field", card[field].Text());
  note(L"photo bytes", std::to_wstring(ReadBytes(folder / L"photo.jpg").size()));
  WideBuffer type(kQelBarcodeTypeCapacity), value(kQelBarcodeValueCapacity);
  note(L"barcode", std::to_wstring(Qel_RecognizeBarcode((folder / L"photo.jpg").c_str(), 0,
                                                        type.data(), value.data())));
  for (int kind = 0; kind < 4; ++kind) {
    WideBuffer detail(kQelDeviceDetailCapacity);
    Qel_GetDeviceDetails(kind, detail.data());
    note(L"detail", detail.Text());
  }
  int length = -1;
  Qel_EncodeBase64((folder / L"photo.jpg").c_str(), &length);
  note(L"base64 length", std::to_wstring(length));
  int similarity = -1;
  Qel_FaceVertify((folder / L"photo.jpg").c_str(), (folder / L"photo.jpg").c_str(), &similarity);
  note(L"similarity", std::to_wstring(similarity));
  return facts;
}

TEST_F(Results, ResetRestoresEveryDefault) {
  const std::vector<std::wstring> defaults = ObservedDefaults(folder);
  ASSERT_EQ(defaults[0], L"error: 0 ");
  ASSERT_EQ(defaults[3], L"count: 1");

  const int queued[] = {0, 0};
  QelSim_SetResult("Qel_InitDevice", 0);
  QelSim_QueueResults("Qel_StopDevice", queued, 2);
  QelSim_SetResult("Qel_GetDeviceCount", 4);
  QelSim_SetDeviceCount(3);
  QelSim_SetLastError(12, L"jammed");
  const int resolutions[] = {320, 240};
  QelSim_SetResolutions(resolutions, 1);
  QelSim_ClearCard();
  QelSim_SetCardField(kQelCardName, L"Name");
  const char photo[] = "photo";
  QelSim_SetCardPhoto(photo, 5);
  QelSim_AddBarcode(L"QR", L"x");
  QelSim_SetDeviceDetail(kQelDetailCompany, L"Halvane");
  QelSim_SetBase64("QUJD");
  QelSim_SetBase64Length(99);
  QelSim_SetSimilarity(80);
  QelSim_SetMisbehaviour(kQelSimUnterminatedTexts);
  Qel_InitDevice();

  QelSim_Reset();

  EXPECT_EQ(L"", ReadJournal());
  EXPECT_EQ(nullptr, GetWindow(window, GW_CHILD)) << "the video has stopped";
  EXPECT_EQ(ObservedDefaults(folder), defaults);
}

}  // namespace
