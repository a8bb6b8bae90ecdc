// Face comparison, barcodes, device details and liveness detection.
#include "tests/commands/CommandFixture.h"

namespace {

using RecognitionCommandsTest = LoggedCommandTest;

TEST_F(RecognitionCommandsTest, FaceVertifyReturnsTheScoreOrMinusOne) {
  // 0 is a real score, two faces without likeness, so it must come back as a success and be logged
  // like 87.
  for (int score : {87, 0}) {
    QelSim_SetSimilarity(score);
    const size_t from = LogLines().size();
    EXPECT_EQ(CallWithTexts("FaceVertify", {"D:\\a.jpg", "D:\\b.jpg"}).number, score);
    EXPECT_EQ(NewLogLines(from),
              (Lines{L"FaceVertify：准备对 D:\\a.jpg和 D:\\b.jpg执行人脸比对",
                     L"FaceVertify：人脸比对成功，相似度为" + std::to_wstring(score)}));
  }
  // The score variable goes into the SDK holding -1, the same value that the page receives when
  // the comparison fails.
  EXPECT_EQ(JournalOf(L"Qel_FaceVertify")[0], L"Qel_FaceVertify(\"D:\\a.jpg\", \"D:\\b.jpg\", &-1)");

  QelSim_SetResult("Qel_FaceVertify", 0);
  // The error code reaches only the log. The page gets -1 for both codes; handing on a code of 0
  // or 5 would look like a score.
  for (int code : {5, 0}) {
    QelSim_SetLastError(code, L"");
    EXPECT_EQ(CallWithTexts("FaceVertify", {"D:\\a.jpg", "D:\\b.jpg"}).number, -1);
    EXPECT_EQ(LogLines().back(), L"FaceVertify：人脸比对失败(Error" + std::to_wstring(code) + L")");
  }
}

TEST_F(RecognitionCommandsTest, RecognizeBarcodeListsTheCodesAndLogsTheQueryThatEndedTheList) {
  // The values hold quotation marks and backslashes, the characters that JSON needs escaped.
  QelSim_AddBarcode(L"QR_CODE", L"https://example.cn/?a=1&b=\"2\"");
  QelSim_AddBarcode(L"EAN13", L"6901234567892");
  QelSim_AddBarcode(L"CODE128", L"C:\\path\\x");
  const size_t from = LogLines().size();
  const PageResult result = CallWithTexts("RecognizeBarcode", {"D:\\page.jpg"});
  EXPECT_EQ(result.type, NPVariantType_String);
  // Values are escaped, so a quotation mark in a code cannot end its string.
  EXPECT_EQ(result.text,
            "{\"Barcode\":[{\"QR_CODE\":\"https://example.cn/?a=1&b=\\\"2\\\"\"},"
            "{\"EAN13\":\"6901234567892\"},{\"CODE128\":\"C:\\\\path\\\\x\"}]}");
  // Queries count from 0: numbers 0, 1 and 2 give the three codes, and number 3 is refused. That
  // refusal is how the list ends, so a fully successful call also finishes with an error line.
  EXPECT_EQ(NewLogLines(from), (Lines{L"RecognizeBarcode：准备对 D:\\page.jpg执行条码/二维码识别",
                                      L"RecognizeBarcode：查询第 3个条形码/二维码失败(Error" +
                                          std::to_wstring(kQelSimNoBarcode) + L")"}));
  // Three answered queries and the one that was refused.
  EXPECT_EQ(JournalOf(L"Qel_RecognizeBarcode").size(), 4u);
}

TEST_F(RecognitionCommandsTest, AnImageWithoutCodesGivesTheEmptyText) {
  // An image with no list of codes beside it.
  const std::wstring image = profile / L"blank.jpg";
  ASSERT_TRUE(testing_util::WriteBytes(image, "image"));
  // A UTF-16 unit needs at most three bytes in UTF-8, and a surrogate pair needs four for its two
  // units, so three bytes per unit always suffice. The resize below cuts the text to the length
  // actually written.
  std::string utf8Image(static_cast<size_t>(image.size()) * 3, '\0');
  utf8Image.resize(static_cast<size_t>(
      WideCharToMultiByte(CP_UTF8, 0, image.data(), static_cast<int>(image.size()), &utf8Image[0],
                          static_cast<int>(utf8Image.size()), nullptr, nullptr)));
  const size_t from = LogLines().size();
  const PageResult result = CallWithTexts("RecognizeBarcode", {utf8Image});
  EXPECT_EQ(result.type, NPVariantType_String);
  // Without a single code the page gets an empty text, not JSON with an empty list. GetResolution
  // differs here: its list without entries is still written as JSON.
  EXPECT_EQ(result.text, "");
  EXPECT_EQ(NewLogLines(from).back(), L"RecognizeBarcode：查询第 0个条形码/二维码失败(Error" +
                                          std::to_wstring(kQelSimNoBarcode) + L")");
}

TEST_F(RecognitionCommandsTest, GetDeviceDetailsHasAllFourMembersWhateverFails) {
  // Kinds 0 to 3 appear in the JSON in this order, each under a fixed member name. The comparison
  // below is exact, down to the space after each inner colon.
  QelSim_SetDeviceDetail(0, L"Qel");
  QelSim_SetDeviceDetail(1, L"S-500 \"Pro\"");
  QelSim_SetDeviceDetail(2, L"0x1234/0x5678");
  QelSim_SetDeviceDetail(3, L"SN001");
  size_t from = LogLines().size();
  EXPECT_EQ(Call("GetDeviceDetails").text,
            "{\"Details\":{\"Company\": \"Qel\",\"Device Type\": \"S-500 \\\"Pro\\\"\","
            "\"Device VIDPID\": \"0x1234/0x5678\",\"Device Serial Number\": \"SN001\"}}");
  // A success adds no closing line here, only the preparation.
  EXPECT_EQ(NewLogLines(from), Lines{L"GetDeviceDetails：准备获取设备详情"});

  QelSim_SetResult("Qel_GetDeviceDetails", 0);
  QelSim_SetLastError(6, L"");
  from = LogLines().size();
  // The simulator writes the detail even when it fails; an empty detail
  // shows that a failed kind keeps its member.
  for (int kind = 0; kind < 4; ++kind) QelSim_SetDeviceDetail(kind, L"");
  EXPECT_EQ(Call("GetDeviceDetails").text,
            "{\"Details\":{\"Company\": \"\",\"Device Type\": \"\",\"Device VIDPID\": \"\","
            "\"Device Serial Number\": \"\"}}");
  // One failing kind does not end the work: the other kinds are still asked, which gives four
  // error lines after the preparation.
  EXPECT_EQ(NewLogLines(from), (Lines{L"GetDeviceDetails：准备获取设备详情",
                                      L"GetDeviceDetails：获取厂牌信息时出错(Error6)",
                                      L"GetDeviceDetails：获取型号信息时出错(Error6)",
                                      L"GetDeviceDetails：获取型号信息时出错(Error6)",
                                      L"GetDeviceDetails：获取型号信息时出错(Error6)"}));
}

TEST_F(RecognitionCommandsTest, TextsThatTheSdkLeftUnterminatedStopAtTheirBuffers) {
  QelSim_AddBarcode(L"QR", L"v");
  // From here the SDK fills its text buffers to the last character and leaves out the terminator,
  // so the "v" added above does not reach the page.
  QelSim_SetMisbehaviour(kQelSimUnterminatedTexts);
  const std::string barcode = CallWithTexts("RecognizeBarcode", {"p.jpg"}).text;
  // The type is cut at 16 characters and the value at 4096. Code that searched for a terminator
  // would read on past the end of the buffer.
  EXPECT_EQ(barcode, "{\"Barcode\":[{\"" + std::string(16, 'X') + "\":\"" +
                         std::string(4096, 'X') + "\"}]}");
  const std::string details = Call("GetDeviceDetails").text;
  // The closing quotation mark and comma are part of the search, so a 1025th character would make
  // it fail.
  EXPECT_NE(details.find("\"Company\": \"" + std::string(1024, 'X') + "\","), std::string::npos);
}

TEST_F(RecognitionCommandsTest, StartLivingRecognizeChecksItsThreeNumbers) {
  QelSim_SetResult("Qel_StartLivingRecognize", 1);  // no device runs here
  size_t from = LogLines().size();
  // An empty timeout is allowed and reaches the SDK as 0, while the log shows the empty text as it
  // came, so its line ends after the last label.
  EXPECT_EQ(CallWithTexts("StartLivingRecognize", {"0", "2", ""}).number, 0);
  EXPECT_EQ(NewLogLines(from),
            (Lines{L"StartLivingRecognize：准备使用设备 0执行活体检测，策略为 2，超时为 ",
                   L"StartLivingRecognize：启动活体检测成功"}));
  EXPECT_EQ(Journal(), Lines{L"Qel_StartLivingRecognize(0, 2, 0)"});

  // Each of these holds a digit, but the sign, the decimal point or the leading space makes it
  // invalid. The two good numbers before it do not help: the SDK is not called at all.
  for (const char* timeout : {"-5", "1.5", " 5"}) {
    QelSim_ClearJournal();
    EXPECT_EQ(CallWithTexts("StartLivingRecognize", {"0", "2", timeout}).number, -4) << timeout;
    EXPECT_EQ(LogLines().back(), L"StartLivingRecognize：启动活体检测失败(Error-4)");
    EXPECT_EQ(Journal(), Lines{}) << timeout;
  }
  QelSim_SetResult("Qel_StartLivingRecognize", 0);
  QelSim_SetLastError(12, L"");
  // With all three numbers valid the SDK is asked, and its own code 12 comes back in place of -4.
  EXPECT_EQ(CallWithTexts("StartLivingRecognize", {"0", "2", "30"}).number, 12);
  EXPECT_EQ(LogLines().back(), L"StartLivingRecognize：启动活体检测失败(Error12)");
}

}  // namespace
