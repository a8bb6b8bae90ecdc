// The readers with the simulator's own defaults: the sample card and its
// JPEG photo, the Base64 text of a file, face scores worked out from the
// images, barcodes listed beside an image, fingerprint data files.
#include <windows.h>
// After windows.h, which leaves it out (WIN32_LEAN_AND_MEAN).
#include <wincrypt.h>

#include <cwctype>

#include "ImageFiles.h"
#include "SimulatorTesting.h"

namespace {

// Needs no camera or window: the readers work on files, which each test keeps in a temporary
// folder of its own.
class Readers : public SimulatorTest {
 protected:
  std::wstring Path(const std::wstring& name) const { return folder / name; }
  testing_util::TempFolder folder;
};

// An empty text is refused expressly, because all_of holds for an empty range. The plain
// comparison admits ASCII digits only, not the digits of other scripts.
bool AllDigits(const std::wstring& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// The check character of an 18-character resident identity number.
wchar_t CheckCharacter(const std::wstring& first17) {
  // Each weight is a power of two modulo 11, from 2^17 for the first digit (7) down to 2^1 for the
  // last (2).
  static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  int sum = 0;
  // Needs at least 17 characters, all digits; further ones are ignored, so the caller may pass the
  // whole number.
  for (int i = 0; i < 17; ++i) sum += (first17[i] - L'0') * weights[i];
  // The remainder picks the character: sixteen zeros and a 1 sum to 2, which gives X.
  return L"10X98765432"[sum % 11];
}

TEST_F(Readers, TheSampleCardIsAPlausibleCardWithinItsBuffers) {
  CardBuffers card;
  ASSERT_EQ(1, card.Read(Path(L"photo.jpg").c_str()));
  for (int field = 0; field < kQelCardFieldCount; ++field) {
    SCOPED_TRACE(field);
    EXPECT_TRUE(card[field].Terminated());
    EXPECT_TRUE(card[field].GuardIntact());
  }
  EXPECT_FALSE(card[kQelCardName].Text().empty());
  EXPECT_EQ(card[kQelCardSex].Text().size(), 1u);
  const std::wstring number = card[kQelCardNumber].Text();
  // Fatal, because the checks below index and cut the number at fixed places.
  ASSERT_EQ(number.size(), 18u);
  EXPECT_TRUE(AllDigits(number.substr(0, 17)));
  EXPECT_EQ(number[17], CheckCharacter(number));
  // Characters 7 to 14 of the number are the birth date, in the same eight digits as the birthday
  // field.
  EXPECT_EQ(number.substr(6, 8), card[kQelCardBirthday].Text());
  // An odd serial digit is a man's, an even one a woman's; sex code 1 or 2.
  EXPECT_EQ(card[kQelCardSexCode].Text(), (number[16] - L'0') % 2 == 1 ? L"1" : L"2");
  for (int date : {kQelCardBirthday, kQelCardValidStart, kQelCardValidEnd}) {
    EXPECT_EQ(card[date].Text().size(), 8u) << date;
    EXPECT_TRUE(AllDigits(card[date].Text())) << date;
  }
  // With eight digits each, year first, the order of the texts is the order of the dates.
  EXPECT_LT(card[kQelCardValidStart].Text(), card[kQelCardValidEnd].Text());
  EXPECT_TRUE(AllDigits(card[kQelCardNationCode].Text()));
  // Not letters and commas only: the page shows the nation form.
  const std::wstring address = card[kQelCardAddress].Text();
  // The c < 128 test keeps iswalpha from counting Chinese characters as letters. An empty address
  // fails as well, since all_of holds for it.
  EXPECT_FALSE(std::all_of(address.begin(), address.end(),
                           [](wchar_t c) { return c == L',' || (c < 128 && std::iswalpha(c)); }));
}

TEST_F(Readers, ThePhotoIsAJpegAndAMissingFolderFailsTheRead) {
  CardBuffers card;
  ASSERT_EQ(1, card.Read(Path(L"photo.jpg").c_str()));
  const ImageFile photo = InspectImage(Path(L"photo.jpg"));
  EXPECT_TRUE(IsEqualGUID(photo.container, GUID_ContainerFormatJpeg));
  EXPECT_EQ(photo.frames, (std::vector<FrameSize>{{102, 126}}));
  // Rules out a blank picture of the right size.
  EXPECT_GT(DistinctColours(photo.pixels), 8u);

  // A photo that cannot be written fails the whole read, and the name stays untouched instead of
  // being delivered without its photo. A null path is refused with the same code.
  CardBuffers failed;
  EXPECT_EQ(0, failed.Read(Path(L"missing\\photo.jpg").c_str()));
  EXPECT_EQ(kQelSimPhotoNotWritten, LastErrorCode());
  EXPECT_TRUE(failed[kQelCardName].Untouched());
  EXPECT_EQ(0, failed.Read(nullptr));
  EXPECT_EQ(kQelSimPhotoNotWritten, LastErrorCode());
}

// The text's own decoder: crypt32's, which takes CR LF line breaks.
std::string DecodeBase64(const std::string& text) {
  // Asks twice: the call without a buffer yields the size, the second one fills the bytes.
  DWORD size = 0;
  // A length of 0 would tell CryptStringToBinaryA to measure the text itself, so empty text is
  // answered here.
  if (text.empty()) return std::string();
  if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                            nullptr, &size, nullptr, nullptr)) {
    // Cannot be mistaken for a correct result, as no file in the test below has 12 bytes.
    return "(not Base64)";
  }
  std::string bytes(size, '\0');
  CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                       reinterpret_cast<BYTE*>(&bytes[0]), &size, nullptr, nullptr);
  bytes.resize(size);
  return bytes;
}

TEST_F(Readers, Base64RoundTripsTheFileInLinesOf76CharactersBrokenByCrLf) {
  // 57 bytes make one full line, 58 the start of a second.
  for (std::size_t size : {0u, 1u, 2u, 3u, 56u, 57u, 58u, 114u, 1000u}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    // The factor 37 is odd, so 256 bytes in a row take every value once; the 1000-byte file thus
    // includes zeros and bytes above 127.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    ASSERT_TRUE(testing_util::WriteBytes(Path(L"file.bin"), bytes));
    int length = -1;
    ASSERT_EQ(1, Qel_EncodeBase64(Path(L"file.bin").c_str(), &length));
    // The reported length leaves out the terminator, hence one character more. The filling is
    // neither a zero nor a Base64 character, so the check for the terminator proves that one was
    // written.
    std::string text(static_cast<std::size_t>(length) + 1, '#');
    ASSERT_EQ(1, Qel_GetBase64String(&text[0], length));
    ASSERT_EQ(text[length], '\0');
    text.resize(length);

    EXPECT_EQ(DecodeBase64(text), bytes);
    std::size_t start = 0, lines = 0;
    // Splits the text at CR LF. A line followed by a break must be full; the last may be shorter
    // but still consists of whole groups of four characters.
    for (;;) {
      const std::size_t end = text.find("\r\n", start);
      const std::string line =
          text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      // Finds a CR or LF standing alone, which the split leaves inside the line.
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
      ++lines;
      if (end == std::string::npos) {
        EXPECT_LE(line.size(), 76u);
        EXPECT_EQ(line.size() % 4, 0u);
        break;
      }
      EXPECT_EQ(line.size(), 76u);
      start = end + 2;
    }
    // Rounds size / 57 up: 57 bytes give 1 line, 58 give 2, 1000 give 18. Empty text counts as one
    // empty line. A break after the last line would add a line and fail here.
    EXPECT_EQ(lines, size == 0 ? 1u : (size + 56) / 57);
  }
  int length = -1;
  EXPECT_EQ(0, Qel_EncodeBase64(Path(L"none.bin").c_str(), &length));
  EXPECT_EQ(kQelSimFileMissing, LastErrorCode());
  // A failed call leaves the caller's length as it was.
  EXPECT_EQ(-1, length);
}

// Meant for 64 x 64 pictures: the largest value is 63 * 4 = 252, so x stays within the second byte
// and y within the lowest.
std::uint32_t Gradient(int x, int y) { return static_cast<std::uint32_t>((x * 4) << 8 | y * 4); }
// Squares of 8 pixels: dark at (0, 0), white at (8, 0).
std::uint32_t Checks(int x, int y) { return ((x / 8 + y / 8) % 2) ? 0xFFFFFF : 0x202020; }
// No byte borrows from its neighbour, so each channel is inverted by itself: 0x00FCFC becomes
// 0xFF0303.
std::uint32_t InvertedGradient(int x, int y) { return 0xFFFFFF - Gradient(x, y); }

TEST_F(Readers, FaceScoresAreHighestForTheSamePicture) {
  ASSERT_TRUE(WriteTestImage(Path(L"gradient.png"), 64, 64, Gradient));
  ASSERT_TRUE(WriteTestImage(Path(L"gradient.bmp"), 64, 64, Gradient));
  ASSERT_TRUE(WriteTestImage(Path(L"checks.png"), 64, 64, Checks));
  ASSERT_TRUE(WriteTestImage(Path(L"inverted.png"), 64, 64, InvertedGradient));
  // The read is made for its photo, holder.jpg, which serves as one of the pictures.
  CardBuffers card;
  ASSERT_EQ(1, card.Read(Path(L"holder.jpg").c_str()));
  auto score = [this](const wchar_t* first, const wchar_t* second) {
    int similarity = -1;
    EXPECT_EQ(1, Qel_FaceVertify(Path(first).c_str(), Path(second).c_str(), &similarity));
    return similarity;
  };
  EXPECT_EQ(score(L"holder.jpg", L"holder.jpg"), 100);
  // PNG and BMP both keep the pixels exactly, so the score has to depend on the picture and not on
  // the bytes of the file.
  EXPECT_EQ(score(L"gradient.png", L"gradient.bmp"), 100) << "the same picture in two formats";
  const int different = score(L"holder.jpg", L"checks.png");
  EXPECT_GE(different, 0);
  EXPECT_LT(different, 50);
  // The order of the two pictures makes no difference.
  EXPECT_EQ(score(L"checks.png", L"holder.jpg"), different);
  // The opposite picture is the lower end of the scale; the score does not go below 0.
  EXPECT_EQ(score(L"gradient.png", L"inverted.png"), 0);

  ASSERT_TRUE(testing_util::WriteBytes(Path(L"text.jpg"), "not an image"));
  int similarity = -1;
  EXPECT_EQ(0,
            Qel_FaceVertify(Path(L"holder.jpg").c_str(), Path(L"none.jpg").c_str(), &similarity));
  EXPECT_EQ(kQelSimFileMissing, LastErrorCode());
  EXPECT_EQ(0,
            Qel_FaceVertify(Path(L"text.jpg").c_str(), Path(L"holder.jpg").c_str(), &similarity));
  EXPECT_EQ(kQelSimImageUnreadable, LastErrorCode());
  // Neither refusal wrote a score.
  EXPECT_EQ(-1, similarity);
  QelSim_SetSimilarity(42);  // for any two images, read or not
  EXPECT_EQ(1, Qel_FaceVertify(Path(L"none.jpg").c_str(), nullptr, &similarity));
  EXPECT_EQ(42, similarity);
}

TEST_F(Readers, BarcodesAreTheImagesListedCodes) {
  // Not a real image: the codes come from the list beside it, but the image file itself must
  // exist, as none.jpg shows below.
  ASSERT_TRUE(testing_util::WriteBytes(Path(L"page.jpg"), "image"));
  // The list puts the reader's rules to the test: a UTF-8 byte order mark, a comment and an empty
  // line, which take no index, blanks around an entry, a tab as separator and a last line without
  // a break. The first blank ends the type; later ones belong to the value, as in "?a=1 b".
  ASSERT_TRUE(testing_util::WriteBytes(
      Path(L"page.jpg.codes"),
      "\xEF\xBB\xBF# codes on page.jpg\r\nQR_CODE https://example.cn/?a=1 b\r\n\r\n"
      "  EAN13\t6901234567892  \r\nCODE128 \xE7\xA5\xA8\xE5\x8F\xB7 42"));
  const std::pair<std::wstring, std::wstring> expected[] = {
      {L"QR_CODE", L"https://example.cn/?a=1 b"},
      {L"EAN13", L"6901234567892"},
      {L"CODE128", L"\u7968\u53F7 42"},
  };
  for (int index = 0; index < 3; ++index) {
    WideBuffer type(kQelBarcodeTypeCapacity), value(kQelBarcodeValueCapacity);
    ASSERT_EQ(1, Qel_RecognizeBarcode(Path(L"page.jpg").c_str(), index, type.data(), value.data()));
    EXPECT_EQ(type.Text(), expected[index].first);
    EXPECT_EQ(value.Text(), expected[index].second);
  }
  struct Case {
    std::wstring image;
    int index;
    int code;
  };
  ASSERT_TRUE(testing_util::WriteBytes(Path(L"blank.jpg"), "image"));
  // Index 3 is one past the three codes. An image without a list has no codes, which is reported
  // differently from a missing image.
  const Case ends[] = {
      {Path(L"page.jpg"), 3, kQelSimNoBarcode},
      {Path(L"page.jpg"), -1, kQelSimNoBarcode},
      {Path(L"blank.jpg"), 0, kQelSimNoBarcode},
      {Path(L"none.jpg"), 0, kQelSimFileMissing},
      {L"", 0, kQelSimNoPath},
  };
  for (const Case& c : ends) {
    WideBuffer type(kQelBarcodeTypeCapacity), value(kQelBarcodeValueCapacity);
    EXPECT_EQ(0, Qel_RecognizeBarcode(c.image.c_str(), c.index, type.data(), value.data()));
    EXPECT_EQ(c.code, LastErrorCode());
    EXPECT_TRUE(type.Untouched() && value.Untouched());
  }
  // Codes set for any image take the list's place.
  QelSim_AddBarcode(L"PDF417", L"set");
  WideBuffer type(kQelBarcodeTypeCapacity), value(kQelBarcodeValueCapacity);
  ASSERT_EQ(1, Qel_RecognizeBarcode(Path(L"page.jpg").c_str(), 0, type.data(), value.data()));
  EXPECT_EQ(type.Text(), L"PDF417");
  // The set code replaces the list and is not put in front of it: index 1 would otherwise find one
  // of the listed codes.
  EXPECT_EQ(0, Qel_RecognizeBarcode(Path(L"page.jpg").c_str(), 1, type.data(), value.data()));
}

// A recognition queries one index at a time; a list that changes or goes
// between queries is read again.
TEST_F(Readers, AnImagesListIsReadAgainOnceItChanges) {
  ASSERT_TRUE(testing_util::WriteBytes(Path(L"a.jpg"), "image"));
  ASSERT_TRUE(testing_util::WriteBytes(Path(L"b.jpg"), "image"));
  ASSERT_TRUE(testing_util::WriteBytes(Path(L"b.jpg.codes"), "EAN8 b0\r\n"));
  // Gives the value of the image's first code, or "none" when the query is refused.
  auto first = [&](const wchar_t* image) {
    WideBuffer type(kQelBarcodeTypeCapacity), value(kQelBarcodeValueCapacity);
    if (Qel_RecognizeBarcode(Path(image).c_str(), 0, type.data(), value.data()) == 0)
      return std::wstring(L"none");
    return value.Text();
  };
  struct Step {
    const char* list;  // of a.jpg; null: no list
    const wchar_t* firstCode;
  };
  const Step steps[] = {
      {"QR_CODE one\r\nQR_CODE two\r\n", L"one"},
      {"QR_CODE three\r\n", L"three"},
      {nullptr, L"none"},
      {"QR_CODE four\r\nQR_CODE five\r\nQR_CODE six\r\n", L"four"},
  };
  for (const Step& step : steps) {
    if (step.list != nullptr) {
      ASSERT_TRUE(testing_util::WriteBytes(Path(L"a.jpg.codes"), step.list));
    } else {
      // The list was queried just before, so reading it must not keep the file from being deleted.
      ASSERT_TRUE(DeleteFileW(Path(L"a.jpg.codes").c_str()));
    }
    // The queries alternate between the images, so a list remembered for one must not answer for
    // the other, and returning to a.jpg must give its current list again.
    EXPECT_EQ(first(L"a.jpg"), step.firstCode);
    EXPECT_EQ(first(L"b.jpg"), L"b0");  // another image, its own list
    EXPECT_EQ(first(L"a.jpg"), step.firstCode);
  }
}

TEST_F(Readers, FingerprintsMatchByTheirDataFiles) {
  // Capturing needs an opened reader; the same call succeeds after Qel_InitFingerRecognizer.
  EXPECT_EQ(0, Qel_CaptureFinger(Path(L"a.dat").c_str()));
  EXPECT_EQ(kQelSimReaderNotOpen, LastErrorCode());
  ASSERT_EQ(1, Qel_InitFingerRecognizer());
  ASSERT_EQ(1, Qel_CaptureFinger(Path(L"a.dat").c_str()));
  ASSERT_EQ(1, Qel_CaptureFinger(Path(L"b.dat").c_str()));
  const std::string data = ReadBytes(Path(L"a.dat"));
  ASSERT_EQ(data.size(), 272u);
  EXPECT_EQ(data.substr(0, 4), "QFPT");
  // Two separate captures match, as if the same finger had been presented twice.
  EXPECT_EQ(1, Qel_MatchFinger(Path(L"a.dat").c_str(), Path(L"b.dat").c_str()));

  std::string other = data;
  // Changes one byte behind the "QFPT" start and keeps the length, so the file stays valid data
  // but of another finger.
  other[100] = static_cast<char>(other[100] ^ 0x5A);
  ASSERT_TRUE(testing_util::WriteBytes(Path(L"other.dat"), other));
  // The start is right, but 200 of the 272 bytes are too few, which makes the data invalid rather
  // than a mismatch.
  ASSERT_TRUE(testing_util::WriteBytes(Path(L"junk.dat"), data.substr(0, 200)));
  struct Case {
    const wchar_t* second;
    int code;
  };
  const Case cases[] = {
      {L"other.dat", kQelSimFingerMismatch},
      {L"junk.dat", kQelSimFingerDataInvalid},
      {L"none.dat", kQelSimFileMissing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(0, Qel_MatchFinger(Path(L"a.dat").c_str(), Path(c.second).c_str()));
    EXPECT_EQ(c.code, LastErrorCode());
  }
  EXPECT_EQ(0, Qel_CaptureFinger(Path(L"missing\\c.dat").c_str()));
  EXPECT_EQ(kQelSimFolderMissing, LastErrorCode());
  Qel_ReleaseFingerRecognizer();
  // The same two files matched before the release, so the closed reader alone is the reason for
  // this refusal.
  EXPECT_EQ(0, Qel_MatchFinger(Path(L"a.dat").c_str(), Path(L"b.dat").c_str()));
  EXPECT_EQ(kQelSimReaderNotOpen, LastErrorCode());
}

}  // namespace
