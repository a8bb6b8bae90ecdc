// Scenario files: the sample that ships with the simulator, failures they
// inject, and files with errors, which change nothing.
#include "SimulatorTesting.h"

namespace {

std::wstring SampleScenario() {
  wchar_t program[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring folder(program, length);
  return folder.substr(0, folder.find_last_of(L'\\')) + L"\\scenarios\\counter-demo.ini";
}

class Scenario : public SimulatorTest {
 protected:
  // The text as a scenario file of the test's folder, loaded.
  bool Load(const std::string& text) {
    EXPECT_TRUE(testing_util::WriteBytes(folder / L"test.ini", text));
    return QelSim_LoadScenario((folder / L"test.ini").c_str());
  }
  std::wstring ErrorText() {
    WideBuffer text(kQelErrorTextCapacity);
    int code = 0;
    Qel_GetLastError(text.data(), &code);
    return text.Text();
  }
  testing_util::TempFolder folder;
};

TEST_F(Scenario, TheSampleSetsDevicesCardCodesScoreAndAFailureOnce) {
  ASSERT_TRUE(QelSim_LoadScenario(SampleScenario().c_str())) << ErrorText();
  EXPECT_EQ(2, Qel_GetDeviceCount());
  std::vector<std::pair<int, int>> resolutions;
  int width = 0, height = 0;
  for (int i = 0; Qel_GetResolution(1, i, &width, &height) == 1; ++i) {
    resolutions.emplace_back(width, height);
  }
  EXPECT_EQ(resolutions, (std::vector<std::pair<int, int>>{
                             {640, 480}, {1280, 960}, {1600, 1200}, {2592, 1944}}));
  CardBuffers card;
  const std::wstring photo = folder / L"photo.jpg";
  ASSERT_EQ(1, card.Read(photo.c_str()));
  EXPECT_EQ(card[kQelCardName].Text(), L"SMITH JOHN");
  EXPECT_EQ(card[kQelCardSex].Text(), L"\u7537");
  EXPECT_EQ(card[kQelCardAddress].Text(), L"SMITH,JOHN");
  EXPECT_EQ(card[kQelCardAppendMsg].Text(), L"");
  WideBuffer type(kQelBarcodeTypeCapacity), value(kQelBarcodeValueCapacity);
  EXPECT_EQ(1, Qel_RecognizeBarcode(L"any.jpg", 1, type.data(), value.data()));
  EXPECT_EQ(type.Text(), L"EAN13");
  EXPECT_EQ(value.Text(), L"6901234567892");
  EXPECT_EQ(0, Qel_RecognizeBarcode(L"any.jpg", 2, type.data(), value.data()));
  int similarity = -1;
  EXPECT_EQ(1, Qel_FaceVertify(L"a.jpg", L"b.jpg", &similarity));
  EXPECT_EQ(87, similarity);
  WideBuffer company(kQelDeviceDetailCapacity);
  ASSERT_EQ(1, Qel_GetDeviceDetails(kQelDetailSerialNumber, company.data()));
  EXPECT_EQ(company.Text(), L"QSIM-DEMO-0002");

  // The second camera starts; its first capture fails with the code given.
  ASSERT_EQ(1, Qel_InitDevice());
  ASSERT_EQ(1, Qel_StartDevice(1, nullptr));
  const std::wstring image = folder / L"page.jpg";
  EXPECT_EQ(0, Qel_CaptureImage(1, image.c_str()));
  EXPECT_EQ(1019, LastErrorCode());
  EXPECT_EQ(1, Qel_CaptureImage(1, image.c_str()));
  EXPECT_TRUE(testing_util::IsFile(image));
}

TEST_F(Scenario, FailuresOnceOrAlwaysWithTheirCodes) {
  ASSERT_TRUE(
      Load("[failures]\nQel_InitDevice = 1234 always\nQel_ReadIDCard = -77 once\n"
           "Qel_ReadIDCard = 78 ONCE\nQel_ReadIDCard = once\nQel_GetDeviceCount = 5\n"));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(0, Qel_InitDevice());
    EXPECT_EQ(1234, LastErrorCode());
    EXPECT_EQ(0, Qel_GetDeviceCount());
    EXPECT_EQ(5, LastErrorCode());
  }
  const std::wstring photo = folder / L"photo.jpg";
  for (int code : {-77, 78, kQelSimInjectedFailure}) {
    EXPECT_EQ(0, CardBuffers().Read(photo.c_str()));
    EXPECT_EQ(code, LastErrorCode());
  }
  EXPECT_EQ(1, CardBuffers().Read(photo.c_str()));
}

TEST_F(Scenario, CardPresenceItsPhotoFileTheLivenessOutcomeAndTheFinger) {
  const char photoBytes[] = "\xFF\xD8 a photo of the scenario";
  ASSERT_TRUE(testing_util::WriteBytes(folder / L"holder.jpg", photoBytes));
  ASSERT_TRUE(Load("[card]\nphoto = holder.jpg\nname = \xE6\x9D\x8E\xE5\x9B\x9B\n"));
  CardBuffers card;
  const std::wstring photo = folder / L"photo.jpg";
  ASSERT_EQ(1, card.Read(photo.c_str()));
  EXPECT_EQ(card[kQelCardName].Text(), L"\u674E\u56DB");
  EXPECT_EQ(ReadBytes(photo), photoBytes);

  ASSERT_TRUE(Load("[card]\npresent = 0\n"));
  EXPECT_EQ(0, CardBuffers().Read(photo.c_str()));
  EXPECT_EQ(kQelSimNoCard, LastErrorCode());

  // Another seed is another finger.
  ASSERT_EQ(1, Qel_InitFingerRecognizer());
  const std::wstring first = folder / L"1.dat", second = folder / L"2.dat";
  ASSERT_TRUE(Load("[finger]\nseed = 1\n"));
  ASSERT_EQ(1, Qel_CaptureFinger(first.c_str()));
  ASSERT_TRUE(Load("[finger]\nseed = 2\n"));
  ASSERT_EQ(1, Qel_CaptureFinger(second.c_str()));
  EXPECT_EQ(0, Qel_MatchFinger(first.c_str(), second.c_str()));
  EXPECT_EQ(kQelSimFingerMismatch, LastErrorCode());
}

TEST_F(Scenario, AFileWithAnErrorChangesNothingAndNamesTheLine) {
  struct Case {
    const char* text;
    const wchar_t* line;
  };
  const Case cases[] = {
      {"[device]\ncount = 3\n[screen]\n", L"line 3"},
      {"[device]\ncolour = 3\n", L"line 2"},
      {"[device]\ncount = three\n", L"line 2"},
      {"[device]\ncount = 65\n", L"line 2"},
      {"# a comment\n\ncount = 3\n", L"line 3"},
      {"[device]\ncount 3\n", L"line 2"},
      {"[device]\nresolutions = 640x480, big\n", L"line 2"},
      {"[failures]\nQel_Bogus = 5\n", L"line 2"},
      {"[failures]\nQel_InitDevice = 0\n", L"line 2"},
      {"[failures]\nQel_InitDevice = 5 twice\n", L"line 2"},
      {"[faults]\nQel_Bogus = crash\n", L"line 2"},
      {"[faults]\nQel_InitDevice = explode 3\n", L"line 2"},
      {"[faults]\nQel_InitDevice = hang 0\n", L"line 2"},
      {"[card]\nphoto = none.jpg\n", L"line 2"},
      {"[face\n", L"line 1"},
  };
  QelSim_SetDeviceCount(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(Load(c.text));
    EXPECT_EQ(kQelSimScenarioInvalid, LastErrorCode());
    EXPECT_NE(ErrorText().find(c.line), std::wstring::npos) << std::string(c.text);
    EXPECT_EQ(5, Qel_GetDeviceCount());
  }
  EXPECT_FALSE(QelSim_LoadScenario((folder / L"none.ini").c_str()));
  EXPECT_FALSE(QelSim_LoadScenario(nullptr));
  EXPECT_EQ(5, Qel_GetDeviceCount());
}

TEST_F(Scenario, LoadingStartsFromTheDefaults) {
  QelSim_SetDeviceCount(5);
  QelSim_SetSimilarity(3);
  ASSERT_TRUE(Load("; nothing but a comment\n[Device]\nCOUNT = 2\n"));
  EXPECT_EQ(2, Qel_GetDeviceCount());
  int similarity = -1;
  EXPECT_EQ(0, Qel_FaceVertify(L"none.jpg", L"none.jpg", &similarity)) << "worked out again";
}

}  // namespace
