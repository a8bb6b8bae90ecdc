// A faulty SDK as the simulator plays it: texts that fill their buffers with
// no terminator, and Base64 lengths that do not match the text. Each write
// must still stop at the buffer's capacity.
#include <climits>
#include <functional>
#include <string>

#include "SimulatorTesting.h"

namespace {

using UnterminatedTexts = SimulatorTest;

void ExpectFilledToCapacity(const WideBuffer& buffer) {
  EXPECT_EQ(std::wstring(buffer.capacity(), L'X'), buffer.Contents());
  EXPECT_TRUE(buffer.GuardIntact());
}

TEST_F(UnterminatedTexts, EveryCardFieldFilledExactlyToItsCapacity) {
  QelSim_SetCardField(kQelCardName, L"short");  // the fill ignores the text
  QelSim_SetCardField(kQelCardAddress, std::wstring(100, L'a').c_str());
  QelSim_SetMisbehaviour(kQelSimUnterminatedTexts);
  CardBuffers card;
  EXPECT_EQ(1, card.Read());
  for (int field = 0; field < kQelCardFieldCount; ++field) {
    SCOPED_TRACE(field);
    ExpectFilledToCapacity(card[field]);
  }
}

TEST_F(UnterminatedTexts, BarcodeDetailAndErrorTextsFilledExactlyToTheirCapacities) {
  QelSim_AddBarcode(L"QR", L"value");
  QelSim_SetDeviceDetail(kQelDetailSerialNumber, L"SN1");
  QelSim_SetLastError(5, L"error");
  QelSim_SetMisbehaviour(kQelSimUnterminatedTexts);

  WideBuffer type(kQelBarcodeTypeCapacity), value(kQelBarcodeValueCapacity);
  EXPECT_EQ(1, Qel_RecognizeBarcode(L"a.jpg", 0, type.data(), value.data()));
  ExpectFilledToCapacity(type);
  ExpectFilledToCapacity(value);
  WideBuffer detail(kQelDeviceDetailCapacity);
  EXPECT_EQ(1, Qel_GetDeviceDetails(kQelDetailSerialNumber, detail.data()));
  ExpectFilledToCapacity(detail);
  WideBuffer error(kQelErrorTextCapacity);
  int code = 0;
  EXPECT_EQ(1, Qel_GetLastError(error.data(), &code));
  ExpectFilledToCapacity(error);
  EXPECT_EQ(5, code);
}

TEST_F(UnterminatedTexts, NoFillWhereNothingIsDelivered) {
  QelSim_SetMisbehaviour(kQelSimUnterminatedTexts);
  QelSim_SetResult("Qel_ReadIDCard", 0);
  CardBuffers card;
  EXPECT_EQ(0, card.Read());
  EXPECT_TRUE(card[kQelCardName].Untouched());
  WideBuffer type(kQelBarcodeTypeCapacity), value(kQelBarcodeValueCapacity);
  EXPECT_EQ(0, Qel_RecognizeBarcode(L"a.jpg", 0, type.data(), value.data()));  // no entries
  EXPECT_TRUE(type.Untouched() && value.Untouched());
}

using Base64LengthOverride = SimulatorTest;

// Qel_EncodeBase64 reports the override; the caller then sizes its buffer by
// the length it passes, and Qel_GetBase64String keeps within that length
// however long the text is.
TEST_F(Base64LengthOverride, ReportedAsSetWhileTheTextStaysWithinTheGivenLength) {
  const std::string text = "QUJDREVGR0g=";
  struct Case {
    int reported;
    int given;  // what a caller that trusted `reported` within reason passes
    std::string delivered;
    int answer;
  };
  const Case cases[] = {
      {-5, -5, "", 0},            // a negative length: nothing written
      {0, 0, "", 1},              // the terminator alone
      {3, 3, "QUJ", 1},           // shorter than the text: cut
      {INT_MAX, 6, "QUJDRE", 1},  // no caller can size a buffer by it
      {100, 100, text, 1},        // longer than the text: the text
  };
  QelSim_SetBase64(text.c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    QelSim_SetBase64Length(c.reported);
    int length = -1;
    EXPECT_EQ(1, Qel_EncodeBase64(L"a.jpg", &length));
    EXPECT_EQ(c.reported, length);
    GuardedBuffer<char> buffer(c.given < 0 ? 8 : c.given + 1);
    EXPECT_EQ(c.answer, Qel_GetBase64String(buffer.data(), c.given));
    if (c.given < 0) {
      EXPECT_TRUE(buffer.Untouched());
    } else {
      EXPECT_TRUE(buffer.Terminated());
      EXPECT_EQ(c.delivered, buffer.Text());
      EXPECT_TRUE(buffer.GuardIntact());
    }
  }
}

}  // namespace
