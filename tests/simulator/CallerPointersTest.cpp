// Null pointers from the caller: never written to, journaled as null, and
// the rest of the call goes on.
#include <string>
#include <vector>

#include "SimulatorTesting.h"

namespace {

using CallerPointers = SimulatorTest;

TEST_F(CallerPointers, NullOutputsAreSkippedAndJournaledAsNull) {
  // Gives the calls something to deliver, so that a null output is skipped with a value at hand
  // and not for want of one.
  QelSim_AddBarcode(L"QR", L"value");
  QelSim_SetLastError(9, L"jammed");
  QelSim_SetBase64("QUJD");
  // No photo can be written to a null path, no faces compared without
  // images: the read's success is forced, the score set.
  QelSim_SetResult("Qel_ReadIDCard", 1);
  QelSim_SetSimilarity(50);
  EXPECT_EQ(1, Qel_ReadIDCard(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(1, Qel_RecognizeBarcode(nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(1, Qel_GetDeviceDetails(kQelDetailCompany, nullptr));
  EXPECT_EQ(1, Qel_EncodeBase64(nullptr, nullptr));
  EXPECT_EQ(1, Qel_GetBase64String(nullptr, 4));
  EXPECT_EQ(1, Qel_FaceVertify(nullptr, nullptr, nullptr));
  // The one call of this test that is expected to return 0; it is journaled like the others.
  EXPECT_EQ(0, Qel_GetResolution(0, 0, nullptr, nullptr));
  EXPECT_EQ(1, Qel_GetLastError(nullptr, nullptr));

  // Qel_ReadIDCard takes fourteen pointers: thirteen are joined here and the last is added in the
  // expected line.
  const std::wstring nulls13 =
      L"null, null, null, null, null, null, null, null, null, null, null, null, null";
  const std::vector<std::wstring> expected = {
      L"Qel_ReadIDCard(" + nulls13 + L", null)", L"Qel_RecognizeBarcode(null, 0, null, null)",
      L"Qel_GetDeviceDetails(0, null)",          L"Qel_EncodeBase64(null, null)",
      L"Qel_GetBase64String(null, 4)",           L"Qel_FaceVertify(null, null, null)",
      L"Qel_GetResolution(0, 0, null, null)",    L"Qel_GetLastError(null, null)",
  };
  // Comparing whole vectors also fixes the order and rules out extra lines: the eight Qel_ calls
  // are journaled, the QelSim_ calls that set them up are not.
  EXPECT_EQ(expected, ReadJournalLines());
}

TEST_F(CallerPointers, TheOtherOutputsOfTheCallAreStillWritten) {
  QelSim_SetCardField(kQelCardNumber, L"110101199001011234");
  QelSim_AddBarcode(L"QR", L"value");
  QelSim_SetLastError(9, L"jammed");

  // The card number is the sixth argument. It and the photo path, the last one, are the only
  // pointers given, so nulls lie on both sides of the output that must be filled.
  WideBuffer number(kQelCardFieldCapacity[kQelCardNumber]);
  EXPECT_EQ(
      1, Qel_ReadIDCard(nullptr, nullptr, nullptr, nullptr, nullptr, number.data(), nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, DefaultPhotoPath()));
  EXPECT_EQ(L"110101199001011234", number.Text());

  WideBuffer value(kQelBarcodeValueCapacity);
  EXPECT_EQ(1, Qel_RecognizeBarcode(L"a.jpg", 0, nullptr, value.data()));
  EXPECT_EQ(L"value", value.Text());

  // Starts at a value other than the expected 9, so that only the call can have put it there.
  int code = -1;
  EXPECT_EQ(1, Qel_GetLastError(nullptr, &code));
  EXPECT_EQ(9, code);
  // Code and text are fetched by separate calls: the first query does not clear the error, nor did
  // the two successful calls before it.
  WideBuffer text(kQelErrorTextCapacity);
  EXPECT_EQ(1, Qel_GetLastError(text.data(), nullptr));
  EXPECT_EQ(L"jammed", text.Text());
}

}  // namespace
