// The data the operations deliver on success, within the capacities of the
// caller's buffers, and nothing written when they fail.
#include <string>
#include <utility>
#include <vector>

#include "SimulatorTesting.h"

namespace {

// A text of `length` characters that differs from field to field and from
// position to position, so that a cut, a shift or a swapped field shows.
std::wstring Pattern(wchar_t first, int length) {
  std::wstring text;
  for (int i = 0; i < length; ++i) {
    text += static_cast<wchar_t>(first + i % 23);
  }
  return text;
}

using Resolutions = SimulatorTest;

TEST_F(Resolutions, ListedEntriesThenTheEnd) {
  const int pairs[] = {320, 240, 2592, 1944};
  QelSim_SetResolutions(pairs, 2);
  int width = -1, height = -1;
  EXPECT_EQ(1, Qel_GetResolution(0, 1, &width, &height));
  EXPECT_EQ(std::make_pair(2592, 1944), std::make_pair(width, height));
  EXPECT_EQ(1, Qel_GetResolution(0, 0, &width, &height));
  EXPECT_EQ(std::make_pair(320, 240), std::make_pair(width, height));
  for (int index : {2, -1}) {
    width = height = -1;
    EXPECT_EQ(0, Qel_GetResolution(0, index, &width, &height)) << index;
    EXPECT_EQ(std::make_pair(-1, -1), std::make_pair(width, height)) << index;
  }
  EXPECT_EQ(0, Qel_GetResolution(0, 0, nullptr, &height));
  EXPECT_EQ(0, Qel_GetResolution(0, 0, &width, nullptr));
  QelSim_SetResolutions(nullptr, 0);
  EXPECT_EQ(0, Qel_GetResolution(0, 0, &width, &height));
}

TEST_F(Resolutions, AStandingResultOtherThanOneIsAnsweredWithoutWriting) {
  for (int result : {2, 0, -1}) {
    QelSim_SetResult("Qel_GetResolution", result);
    int width = -1, height = -1;
    EXPECT_EQ(result, Qel_GetResolution(0, 0, &width, &height));
    EXPECT_EQ(std::make_pair(-1, -1), std::make_pair(width, height)) << result;
  }
}

using Card = SimulatorTest;

TEST_F(Card, EachFieldIntoItsBufferCutToCapacity) {
  for (int field = 0; field < kQelCardFieldCount; ++field) {
    // Odd fields get a text that just fits, even ones one too long for it.
    const int capacity = kQelCardFieldCapacity[field];
    QelSim_SetCardField(field,
                        Pattern(L'A' + field, field % 2 ? capacity - 1 : capacity + 3).c_str());
  }
  CardBuffers card;
  EXPECT_EQ(1, card.Read());
  for (int field = 0; field < kQelCardFieldCount; ++field) {
    SCOPED_TRACE(field);
    EXPECT_TRUE(card[field].Terminated());
    EXPECT_EQ(Pattern(L'A' + field, kQelCardFieldCapacity[field] - 1), card[field].Text());
    EXPECT_TRUE(card[field].GuardIntact());
  }
}

TEST_F(Card, NothingWrittenWhenTheReadFails) {
  QelSim_SetCardField(kQelCardName, L"Name");
  QelSim_SetResult("Qel_ReadIDCard", 0);
  CardBuffers card;
  EXPECT_EQ(0, card.Read());
  for (int field = 0; field < kQelCardFieldCount; ++field) {
    EXPECT_TRUE(card[field].Untouched()) << field;
  }
}

using Barcodes = SimulatorTest;

TEST_F(Barcodes, EntriesWithTheResultThenNoMore) {
  QelSim_AddBarcode(L"QR", L"first");
  QelSim_AddBarcode(L"EAN13", L"4006381333931");
  QelSim_SetResult("Qel_RecognizeBarcode", 3);
  WideBuffer type(kQelBarcodeTypeCapacity), value(kQelBarcodeValueCapacity);
  EXPECT_EQ(3, Qel_RecognizeBarcode(L"a.jpg", 1, type.data(), value.data()));
  EXPECT_EQ(L"EAN13", type.Text());
  EXPECT_EQ(L"4006381333931", value.Text());
  EXPECT_EQ(3, Qel_RecognizeBarcode(L"a.jpg", 0, type.data(), value.data()));
  EXPECT_EQ(L"QR", type.Text());
  EXPECT_EQ(L"first", value.Text());
  for (int index : {2, -1}) {
    WideBuffer untouchedType(kQelBarcodeTypeCapacity), untouchedValue(kQelBarcodeValueCapacity);
    EXPECT_EQ(0,
              Qel_RecognizeBarcode(L"a.jpg", index, untouchedType.data(), untouchedValue.data()));
    EXPECT_TRUE(untouchedType.Untouched() && untouchedValue.Untouched()) << index;
  }
  QelSim_ClearBarcodes();
  EXPECT_EQ(0, Qel_RecognizeBarcode(L"a.jpg", 0, type.data(), value.data()));
}

TEST_F(Barcodes, AStandingResultOfZeroFailsEveryQuery) {
  QelSim_AddBarcode(L"QR", L"first");
  QelSim_SetResult("Qel_RecognizeBarcode", 0);
  WideBuffer type(kQelBarcodeTypeCapacity), value(kQelBarcodeValueCapacity);
  EXPECT_EQ(0, Qel_RecognizeBarcode(L"a.jpg", 0, type.data(), value.data()));
  EXPECT_TRUE(type.Untouched() && value.Untouched());
}

TEST_F(Barcodes, TypeAndValueCutToTheirCapacities) {
  QelSim_AddBarcode(Pattern(L'a', kQelBarcodeTypeCapacity + 4).c_str(),
                    Pattern(L'A', kQelBarcodeValueCapacity + 900).c_str());
  WideBuffer type(kQelBarcodeTypeCapacity), value(kQelBarcodeValueCapacity);
  EXPECT_EQ(1, Qel_RecognizeBarcode(L"a.jpg", 0, type.data(), value.data()));
  EXPECT_EQ(Pattern(L'a', kQelBarcodeTypeCapacity - 1), type.Text());
  EXPECT_EQ(Pattern(L'A', kQelBarcodeValueCapacity - 1), value.Text());
  EXPECT_TRUE(type.GuardIntact() && value.GuardIntact());
}

using DeviceDetails = SimulatorTest;

TEST_F(DeviceDetails, EachKnownKindItsOwnTextCutToCapacity) {
  QelSim_SetDeviceDetail(kQelDetailCompany, L"Halvane");
  QelSim_SetDeviceDetail(kQelDetailType, L"V-300");
  QelSim_SetDeviceDetail(kQelDetailVidPid, L"0x1234:0x5678");
  QelSim_SetDeviceDetail(kQelDetailSerialNumber,
                         Pattern(L'0', kQelDeviceDetailCapacity + 10).c_str());
  const std::pair<int, std::wstring> expected[] = {
      {kQelDetailCompany, L"Halvane"},
      {kQelDetailType, L"V-300"},
      {kQelDetailVidPid, L"0x1234:0x5678"},
      {kQelDetailSerialNumber, Pattern(L'0', kQelDeviceDetailCapacity - 1)},
  };
  for (const auto& [kind, text] : expected) {
    WideBuffer detail(kQelDeviceDetailCapacity);
    EXPECT_EQ(1, Qel_GetDeviceDetails(kind, detail.data())) << kind;
    EXPECT_EQ(text, detail.Text()) << kind;
    EXPECT_TRUE(detail.GuardIntact()) << kind;
  }
}

TEST_F(DeviceDetails, UnknownKindsAndFailuresWriteNothing) {
  QelSim_SetDeviceDetail(kQelDetailCompany, L"Halvane");
  QelSim_SetResult("Qel_GetDeviceDetails", 5);
  for (int kind : {4, -1}) {
    WideBuffer detail(kQelDeviceDetailCapacity);
    EXPECT_EQ(0, Qel_GetDeviceDetails(kind, detail.data())) << kind;
    EXPECT_TRUE(detail.Untouched()) << kind;
  }
  WideBuffer detail(kQelDeviceDetailCapacity);
  EXPECT_EQ(5, Qel_GetDeviceDetails(kQelDetailCompany, detail.data()));
  EXPECT_EQ(L"Halvane", detail.Text());
  QelSim_SetResult("Qel_GetDeviceDetails", 0);
  WideBuffer failed(kQelDeviceDetailCapacity);
  EXPECT_EQ(0, Qel_GetDeviceDetails(kQelDetailCompany, failed.data()));
  EXPECT_TRUE(failed.Untouched());
}

using LastError = SimulatorTest;

TEST_F(LastError, CodeAndTextCutToCapacity) {
  QelSim_SetLastError(-1017, L"\u8bbe\u5907\u672a\u8fde\u63a5 (device not connected)");
  WideBuffer text(kQelErrorTextCapacity);
  int code = 0;
  EXPECT_EQ(1, Qel_GetLastError(text.data(), &code));
  EXPECT_EQ(-1017, code);
  EXPECT_EQ(L"\u8bbe\u5907\u672a\u8fde\u63a5 (device not connected)", text.Text());

  QelSim_SetLastError(3, Pattern(L'a', kQelErrorTextCapacity + 1).c_str());
  WideBuffer cut(kQelErrorTextCapacity);
  EXPECT_EQ(1, Qel_GetLastError(cut.data(), &code));
  EXPECT_EQ(Pattern(L'a', kQelErrorTextCapacity - 1), cut.Text());
  EXPECT_TRUE(cut.GuardIntact());
}

using FaceVertify = SimulatorTest;

TEST_F(FaceVertify, ScoreOnSuccessOnly) {
  QelSim_SetSimilarity(87);
  int similarity = -1;
  EXPECT_EQ(1, Qel_FaceVertify(L"a.jpg", L"b.jpg", &similarity));
  EXPECT_EQ(87, similarity);
  QelSim_SetResult("Qel_FaceVertify", 0);
  similarity = -1;
  EXPECT_EQ(0, Qel_FaceVertify(L"a.jpg", L"b.jpg", &similarity));
  EXPECT_EQ(-1, similarity);
}

using Base64 = SimulatorTest;

TEST_F(Base64, LengthIsTheTextsByteLength) {
  QelSim_SetBase64("QUJD\r\nREVG");
  int length = -1;
  EXPECT_EQ(1, Qel_EncodeBase64(L"a.jpg", &length));
  EXPECT_EQ(10, length);
  QelSim_SetResult("Qel_EncodeBase64", 0);
  length = -1;
  EXPECT_EQ(0, Qel_EncodeBase64(L"a.jpg", &length));
  EXPECT_EQ(-1, length);
}

// The caller's buffer holds length + 1 bytes; the guard sits behind them.
TEST_F(Base64, AtMostTheGivenLengthAndATerminatorAfterIt) {
  const std::string text = "QUJD\r\nREVG";
  QelSim_SetBase64(text.c_str());
  const std::pair<int, std::string> cases[] = {
      {10, text},
      {4, "QUJD"},
      {0, ""},
      {16, text},
  };
  for (const auto& [length, expected] : cases) {
    GuardedBuffer<char> buffer(length + 1);
    EXPECT_EQ(1, Qel_GetBase64String(buffer.data(), length)) << length;
    EXPECT_EQ(expected, buffer.Text()) << length;
    EXPECT_TRUE(buffer.GuardIntact()) << length;
  }
  GuardedBuffer<char> negative(8);
  EXPECT_EQ(0, Qel_GetBase64String(negative.data(), -1));
  EXPECT_TRUE(negative.Untouched());
  QelSim_SetResult("Qel_GetBase64String", 0);
  GuardedBuffer<char> failed(11);
  EXPECT_EQ(0, Qel_GetBase64String(failed.data(), 10));
  EXPECT_TRUE(failed.Untouched());
}

}  // namespace
