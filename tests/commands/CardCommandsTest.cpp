// ReadIDCard and EncodeBase64: the JSON and the Base64 text the page
// receives, the photo path the SDK is given, the photo file afterwards and
// the log lines.
#include <windows.h>

#include <climits>
#include <set>

#include "commands/sdk/QelCameraInterface.h"
#include "tests/commands/CommandFixture.h"
#include "tests/support/RepeatedReplacement.h"

namespace {

using Lines = std::vector<std::wstring>;
using testing_util::Visible;

// Sets an environment variable for one test and restores it afterwards.
class EnvironmentOverride {
 public:
  explicit EnvironmentOverride(const wchar_t* name) : name_(name) {
    wchar_t value[32768];
    const DWORD length = GetEnvironmentVariableW(name, value, 32768);
    wasSet_ = length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    saved_.assign(value, length < 32768 ? length : 0);
  }
  ~EnvironmentOverride() { SetEnvironmentVariableW(name_, wasSet_ ? saved_.c_str() : nullptr); }
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

  void Set(const std::wstring& value) { SetEnvironmentVariableW(name_, value.c_str()); }
  void Unset() { SetEnvironmentVariableW(name_, nullptr); }

 private:
  const wchar_t* name_;
  bool wasSet_ = false;
  std::wstring saved_;
};

// The time stamps of the photo names for every UTC second from `from` to
// `to`: year, month, day, hour, minute, second, without leading zeros.
std::set<std::wstring> StampsBetween(const SYSTEMTIME& from, const SYSTEMTIME& to) {
  auto seconds = [](const SYSTEMTIME& time) {
    FILETIME file;
    SystemTimeToFileTime(&time, &file);
    return (static_cast<unsigned long long>(file.dwHighDateTime) << 32 | file.dwLowDateTime) /
           10000000ull;
  };
  std::set<std::wstring> stamps;
  for (unsigned long long s = seconds(from); s <= seconds(to); ++s) {
    const unsigned long long ticks = s * 10000000ull;
    const FILETIME file = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME t;
    FileTimeToSystemTime(&file, &t);
    stamps.insert(std::to_wstring(t.wYear) + std::to_wstring(t.wMonth) + std::to_wstring(t.wDay) +
                  std::to_wstring(t.wHour) + std::to_wstring(t.wMinute) +
                  std::to_wstring(t.wSecond));
  }
  return stamps;
}

SYSTEMTIME UtcNow() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return now;
}

// The one quoted text of a journal line: the path of Qel_ReadIDCard.
std::wstring QuotedText(const std::wstring& line) {
  const size_t open = line.find(L'"');
  const size_t close = line.rfind(L'"');
  if (open == std::wstring::npos || close <= open) return std::wstring();
  return line.substr(open + 1, close - open - 1);
}

std::wstring ReadIDCardJournalLine(const std::wstring& photoPath) {
  std::wstring line = L"Qel_ReadIDCard(";
  for (int i = 0; i < kQelCardFieldCount; ++i) line += L"buffer, ";
  return line + L"\"" + photoPath + L"\")";
}

// The card's JSON in the country or the nation form, from the fields and
// the Base64 text as they must appear in it.
std::wstring CardJson(bool countryForm, const std::wstring (&values)[kQelCardFieldCount],
                      const std::wstring& base64) {
  const wchar_t* const keys[] = {L"name",       L"sex",        L"nation",    L"birthday",
                                 L"address",    L"cardID",     L"issueOrgan", L"validStart",
                                 L"validEnd",   L"sexCode",    L"nationCode", L"appendMsg",
                                 L"CardId"};
  std::wstring json = L"{\"IDCardInfo\":{";
  for (int i = 0; i < kQelCardFieldCount; ++i) {
    std::wstring key = keys[i];
    if (countryForm && i == kQelCardNation) key = L"country";
    if (countryForm && i == kQelCardAddress) key = L"englishname";
    json += (i > 0 ? L",\"" : L"\"") + key + L"\":\"" + values[i] + L"\"";
  }
  return json + L",\"picBase64\":\"" + base64 + L"\"}}";
}

std::string WideToUtf8(const std::wstring& wide) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &utf8[0], bytes, nullptr, nullptr);
  utf8.resize(utf8.size() - 1);
  return utf8;
}

const char kPhotoBytes[] = "\xFF\xD8\xFF\xE0 JFIF photo";

class CardCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    if (HasFatalFailure()) return;
    tempVariable.Set(tempFolder.path());
    ASSERT_EQ(Call("InitDevice").number, 0);
    QelSim_ClearJournal();
  }

  Lines NewLogLines(size_t from) const {
    const Lines lines = LogLines();
    return Lines(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
  }
  std::wstring ReadIDCard(const std::string& photoPath) {
    return Utf8ToWide(CallWithTexts("ReadIDCard", {photoPath}).text);
  }
  std::wstring EncodeBase64(const std::string& filePath) {
    return Utf8ToWide(CallWithTexts("EncodeBase64", {filePath}).text);
  }
  // The folder of the temporary photos, made for the tests that need it.
  std::wstring QelTempFolder() const { return tempFolder / L"QelTemp"; }
  // The page's photo goes to a folder that does not exist, where the SDK
  // cannot write it: the read's success is forced, on a blank card.
  static void ForceReadOfBlankCard() {
    QelSim_ClearCard();
    QelSim_SetResult("Qel_ReadIDCard", 1);
  }

  testing_util::TempFolder tempFolder;
  EnvironmentOverride tempVariable{L"TEMP"};
  EnvironmentOverride tmpVariable{L"TMP"};
};

const char kPagePhoto[] = "C:\\counter\\card photo.jpg";
const wchar_t kPagePhotoWide[] = L"C:\\counter\\card photo.jpg";

TEST_F(CardCommandsTest, AnEmptyPathReadsIntoATemporaryPhotoNamedByTheUtcTime) {
  struct Case {
    const char* what;
    bool stringPath;  // false: the page passes a number
    enum { kTemp, kTmpOnly, kEmptyTemp, kLongestTemp, kLongTemp } environment;
  };
  const Case cases[] = {
      {"TEMP names the folder", true, Case::kTemp},
      {"a path that is no text is empty", false, Case::kTemp},
      {"without TEMP, the system's temporary folder", true, Case::kTmpOnly},
      {"an empty TEMP counts as none", true, Case::kEmptyTemp},
      {"the longest TEMP that fits its buffer", true, Case::kLongestTemp},
      {"a TEMP too long for its buffer leaves the folder out", true, Case::kLongTemp},
  };
  // There is no QelTemp folder to write the photo to, nor a photo to encode.
  QelSim_SetResult("Qel_ReadIDCard", 1);
  QelSim_SetBase64("");
  for (const Case& c : cases) {
    std::wstring folder = tempFolder.path();
    switch (c.environment) {
      case Case::kTemp: tempVariable.Set(folder); break;
      case Case::kTmpOnly: tempVariable.Unset(); tmpVariable.Set(folder); break;
      case Case::kEmptyTemp: tempVariable.Set(L""); tmpVariable.Set(folder); break;
      case Case::kLongestTemp:  // 259 characters and the terminator fill 260
        folder = L"C:\\" + std::wstring(256, L'a');
        tempVariable.Set(folder);
        break;
      case Case::kLongTemp:
        tempVariable.Set(L"C:\\" + std::wstring(257, L'a'));
        folder.clear();
        break;
    }
    QelSim_ClearJournal();
    const size_t from = LogLines().size();
    const SYSTEMTIME before = UtcNow();
    const PageResult result = c.stringPath ? CallWithTexts("ReadIDCard", {""})
                                           : Call("ReadIDCard", {host::IntArg(0)});
    const SYSTEMTIME after = UtcNow();
    EXPECT_EQ(result.type, NPVariantType_String) << c.what;

    const Lines reads = JournalOf(L"Qel_ReadIDCard");
    ASSERT_EQ(reads.size(), 1u) << c.what;
    const std::wstring path = QuotedText(reads[0]);
    const std::wstring prefix = folder + L"\\QelTemp\\IDCardTmp";
    ASSERT_EQ(path.compare(0, prefix.size(), prefix), 0) << c.what;
    ASSERT_GT(path.size(), prefix.size() + 4) << c.what;
    EXPECT_EQ(path.substr(path.size() - 4), L".jpg") << c.what;
    const std::wstring stamp = path.substr(prefix.size(), path.size() - prefix.size() - 4);
    EXPECT_EQ(StampsBetween(before, after).count(stamp), 1u) << c.what;
    // Only the inner EncodeBase64 shows the path.
    EXPECT_EQ(NewLogLines(from),
              (Lines{L"ReadIDCard：准备读取二代证信息，并将头像照片保存到 ",
                     L"EncodeBase64：准备对 " + path + L"执行Base64编码",
                     L"EncodeBase64：Base64编码成功", L"ReadIDCard：读取二代证信息成功"}))
        << c.what;
  }
}

TEST_F(CardCommandsTest, ASuccessfulReadGivesTheJsonAndFourLinesInOrder) {
  const std::wstring values[kQelCardFieldCount] = {
      L"SMITH JOHN", L"1",     L"USA",    L"19800101", L"SMITH,JOHN", L"USA198001010001",
      L"公安部",     L"20200101", L"20300101", L"1",   L"999",       L"append", L"CARD0001"};
  ForceReadOfBlankCard();
  for (int i = 0; i < kQelCardFieldCount; ++i) QelSim_SetCardField(i, values[i].c_str());
  QelSim_SetBase64("/9j/4AAQ\r\nSkZJRg==");
  const size_t from = LogLines().size();
  EXPECT_EQ(ReadIDCard(kPagePhoto), CardJson(true, values, L"/9j/4AAQSkZJRg=="));
  EXPECT_EQ(NewLogLines(from),
            (Lines{std::wstring(L"ReadIDCard：准备读取二代证信息，并将头像照片保存到 ") +
                       kPagePhotoWide,
                   std::wstring(L"EncodeBase64：准备对 ") + kPagePhotoWide + L"执行Base64编码",
                   L"EncodeBase64：Base64编码成功", L"ReadIDCard：读取二代证信息成功"}));
  EXPECT_EQ(Journal(), (Lines{ReadIDCardJournalLine(kPagePhotoWide),
                              std::wstring(L"Qel_EncodeBase64(\"") + kPagePhotoWide + L"\", &-1)",
                              L"Qel_GetBase64String(buffer, 18)"}));
}

TEST_F(CardCommandsTest, AnEnglishNameOfLettersAndCommasSelectsTheCountryForm) {
  struct Case {
    const wchar_t* fifthField;
    bool countryForm;
  };
  const Case cases[] = {
      {L"SMITH,JOHN", true}, {L"", true},        {L"SMITH JOHN", false},
      {L"SMITH2", false},    {L"张三", false},   {L"ÉMILE", false},
  };
  ForceReadOfBlankCard();
  for (const Case& c : cases) {
    QelSim_SetCardField(kQelCardNation, L"汉");
    QelSim_SetCardField(kQelCardAddress, c.fifthField);
    std::wstring values[kQelCardFieldCount];
    values[kQelCardNation] = L"汉";
    values[kQelCardAddress] = c.fifthField;
    EXPECT_EQ(ReadIDCard(kPagePhoto), CardJson(c.countryForm, values, L""))
        << Visible(std::wstring(c.fifthField));
  }
}

TEST_F(CardCommandsTest, QuotesBackslashesAndControlCharactersInFieldsAreEscaped) {
  ForceReadOfBlankCard();
  QelSim_SetCardField(kQelCardName, L"A\"B\\C");
  QelSim_SetCardField(kQelCardAddress, L"路\t1号\n");
  QelSim_SetCardField(kQelCardAppendMsg, L"\x01");
  QelSim_SetBase64("QUJD\r");  // a lone CR stays, escaped
  std::wstring values[kQelCardFieldCount];
  values[kQelCardName] = L"A\\\"B\\\\C";
  values[kQelCardAddress] = L"路\\t1号\\n";
  values[kQelCardAppendMsg] = L"\\u0001";
  EXPECT_EQ(ReadIDCard(kPagePhoto), CardJson(false, values, L"QUJD\\r"));
}

TEST_F(CardCommandsTest, UnterminatedFieldsAreReadToTheirCapacityAndNoFurther) {
  ForceReadOfBlankCard();
  QelSim_SetMisbehaviour(kQelSimUnterminatedTexts);
  std::wstring values[kQelCardFieldCount];
  for (int i = 0; i < kQelCardFieldCount; ++i)
    values[i] = std::wstring(static_cast<size_t>(kQelCardFieldCapacity[i]), L'X');
  // Nothing but letters in the fifth field: the country form.
  EXPECT_EQ(ReadIDCard(kPagePhoto), CardJson(true, values, L""));
}

TEST_F(CardCommandsTest, AFailedReadIsEmptyAndEncodesNothing) {
  QelSim_SetResult("Qel_ReadIDCard", 0);
  QelSim_SetLastError(7, L"no card");
  const size_t from = LogLines().size();
  const PageResult result = CallWithTexts("ReadIDCard", {kPagePhoto});
  EXPECT_EQ(result.type, NPVariantType_String);
  EXPECT_EQ(result.text, "");
  EXPECT_EQ(NewLogLines(from),
            (Lines{std::wstring(L"ReadIDCard：准备读取二代证信息，并将头像照片保存到 ") +
                       kPagePhotoWide,
                   L"ReadIDCard：读取二代证信息失败(Error7)"}));
  EXPECT_EQ(Journal(),
            (Lines{ReadIDCardJournalLine(kPagePhotoWide), L"Qel_GetLastError(buffer, &0)"}));
}

TEST_F(CardCommandsTest, AFailedEncodingLeavesThePhotoOutOfASuccessfulRead) {
  struct Case {
    const char* what;
    const char* failingOperation;  // null: the SDK succeeds with an unusable length
    int length;
    const wchar_t* failureLine;
  };
  const Case cases[] = {
      {"SDK fails to encode", "Qel_EncodeBase64", 0, L"EncodeBase64：Base64编码失败(Error9)"},
      {"SDK fails to deliver", "Qel_GetBase64String", 0, L"EncodeBase64：Base64编码失败(Error9)"},
      {"negative length", nullptr, -2, L"EncodeBase64：Base64编码失败(Error-1)"},
      {"length beyond memory", nullptr, INT_MAX, L"EncodeBase64：Base64编码失败(Error-1)"},
  };
  for (const Case& c : cases) {
    QelSim_Reset();
    ForceReadOfBlankCard();
    QelSim_SetLastError(9, L"");
    QelSim_SetBase64("QUJD");
    QelSim_SetCardField(kQelCardName, L"张三");
    if (c.failingOperation != nullptr) QelSim_SetResult(c.failingOperation, 0);
    else QelSim_SetBase64Length(c.length);
    const size_t from = LogLines().size();
    std::wstring values[kQelCardFieldCount];
    values[kQelCardName] = L"张三";
    EXPECT_EQ(ReadIDCard(kPagePhoto), CardJson(true, values, L"")) << c.what;
    EXPECT_EQ(NewLogLines(from),
              (Lines{std::wstring(L"ReadIDCard：准备读取二代证信息，并将头像照片保存到 ") +
                         kPagePhotoWide,
                     std::wstring(L"EncodeBase64：准备对 ") + kPagePhotoWide + L"执行Base64编码",
                     c.failureLine, L"ReadIDCard：读取二代证信息成功"}))
        << c.what;
  }
}

TEST_F(CardCommandsTest, ATemporaryPhotoIsDeletedAndAPageNamedOneKept) {
  ASSERT_TRUE(CreateDirectoryW(QelTempFolder().c_str(), nullptr));
  QelSim_SetCardPhoto(kPhotoBytes, sizeof kPhotoBytes - 1);

  // The SDK wrote the photo (a read whose photo cannot be written fails),
  // and the command deleted it once encoded.
  EXPECT_NE(ReadIDCard(""), L"");
  EXPECT_EQ(testing_util::CountEntries(QelTempFolder()), 0);

  const std::wstring pagePhoto = tempFolder / L"card.jpg";
  EXPECT_NE(ReadIDCard(WideToUtf8(pagePhoto)), L"");
  std::string bytes(64, '\0');
  const HANDLE file = CreateFileW(pagePhoto.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD read = 0;
  ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  EXPECT_EQ(bytes.substr(0, read), std::string(kPhotoBytes));
}

TEST_F(CardCommandsTest, AFailedReadDeletesWhatItLeftAtATemporaryPathOnly) {
  ASSERT_TRUE(CreateDirectoryW(QelTempFolder().c_str(), nullptr));
  // What a failing SDK may leave behind: files at the temporary paths of
  // the next seconds, and at the page's path.
  const SYSTEMTIME now = UtcNow();
  SYSTEMTIME later = now;
  FILETIME file;
  SystemTimeToFileTime(&now, &file);
  const unsigned long long inTenSeconds =
      (static_cast<unsigned long long>(file.dwHighDateTime) << 32 | file.dwLowDateTime) +
      100000000ull;
  file = {static_cast<DWORD>(inTenSeconds), static_cast<DWORD>(inTenSeconds >> 32)};
  FileTimeToSystemTime(&file, &later);
  for (const std::wstring& stamp : StampsBetween(now, later))
    ASSERT_TRUE(testing_util::WriteBytes(QelTempFolder() + L"\\IDCardTmp" + stamp + L".jpg", "x"));
  const std::wstring pagePhoto = tempFolder / L"card.jpg";
  ASSERT_TRUE(testing_util::WriteBytes(pagePhoto, "x"));
  QelSim_SetResult("Qel_ReadIDCard", 0);

  EXPECT_EQ(ReadIDCard(""), L"");
  const Lines reads = JournalOf(L"Qel_ReadIDCard");
  ASSERT_EQ(reads.size(), 1u);
  const std::wstring temporaryPhoto = QuotedText(reads[0]);
  EXPECT_EQ(temporaryPhoto.compare(0, QelTempFolder().size(), QelTempFolder()), 0);
  EXPECT_FALSE(testing_util::Exists(temporaryPhoto));

  EXPECT_EQ(ReadIDCard(WideToUtf8(pagePhoto)), L"");
  EXPECT_TRUE(testing_util::IsFile(pagePhoto));
}

TEST_F(CardCommandsTest, AFreshProfileGetsItsTemporaryFolderAndKeepsNoPhoto) {
  // No QelTemp yet, as on a new PC: the command makes it, the read succeeds
  // with the photo in the JSON, and the temporary photo is gone afterwards.
  QelSim_SetCardPhoto(kPhotoBytes, sizeof kPhotoBytes - 1);
  ASSERT_FALSE(testing_util::Exists(QelTempFolder()));
  const std::wstring card = ReadIDCard("");
  EXPECT_NE(card.find(L"\"picBase64\":\""), std::wstring::npos) << card;
  EXPECT_EQ(card.find(L"\"picBase64\":\"\""), std::wstring::npos) << "the photo is encoded: " << card;
  EXPECT_TRUE(testing_util::IsFolder(QelTempFolder()));
  EXPECT_EQ(testing_util::CountEntries(QelTempFolder()), 0);
}

TEST_F(CardCommandsTest, APhotoThatCannotBeWrittenFailsTheRead) {
  // A file where the temporary folder would be: no folder can be made, and
  // the SDK fails to write the photo there.
  ASSERT_TRUE(testing_util::WriteBytes(QelTempFolder(), "not a folder"));
  QelSim_SetCardPhoto(kPhotoBytes, sizeof kPhotoBytes - 1);
  const size_t from = LogLines().size();
  EXPECT_EQ(ReadIDCard(""), L"");
  EXPECT_EQ(NewLogLines(from), (Lines{L"ReadIDCard：准备读取二代证信息，并将头像照片保存到 ",
                                      L"ReadIDCard：读取二代证信息失败(Error1001)"}));
  EXPECT_TRUE(testing_util::IsFile(QelTempFolder()));
}

TEST_F(CardCommandsTest, EncodeBase64RemovesCrLfPairsAsRepeatedRemovalDoes) {
  std::vector<std::string> texts = {
      "",          "\r\r\n\n",   "\r\r\r\n\n\n", "a\r\n\r\nb",    "\n\r\n\r",
      "\r\r\n",    "\r\n\n",     "\r",           "\n",            "\n\r",
      "QUJD\r\nRUZH\r\nSUpL", "QUJD\r\n",    "\r\nQUJD",     "A\r\rB\n\nC",
  };
  for (const std::string& t : testing_util::RandomTexts(std::string("\r\nA"), 60, 12, 11))
    texts.push_back(t);
  for (const std::string& text : texts) {
    QelSim_SetBase64(text.c_str());
    const std::wstring wide(text.begin(), text.end());
    EXPECT_EQ(EncodeBase64("C:\\scan.pdf"),
              testing_util::ReplaceLeftmostUntilNone(wide, L"\r\n", L""))
        << Visible(text);
  }
}

TEST_F(CardCommandsTest, TheBase64BytesAreReadInTheAnsiCodePage) {
  QelSim_SetBase64("\xC4\xE3");
  EXPECT_EQ(EncodeBase64("C:\\scan.pdf"), GetACP() == 936 ? L"你" : L"Äã");
}

TEST_F(CardCommandsTest, EncodeBase64OfAnUnusableLengthFailsWithoutAskingForTheText) {
  struct Case {
    int length;
    const wchar_t* result;  // null: the failure with -1
  };
  const Case cases[] = {
      {-1, nullptr}, {INT_MIN, nullptr}, {INT_MAX, nullptr}, {INT_MAX - 1, nullptr},
      {0, L""},      {4, L"ABCD"},  // the SDK delivers no more than the length
  };
  for (const Case& c : cases) {
    QelSim_SetBase64("ABCDEFGH");
    QelSim_SetBase64Length(c.length);
    QelSim_ClearJournal();
    const size_t from = LogLines().size();
    const PageResult result = CallWithTexts("EncodeBase64", {"C:\\scan.pdf"});
    EXPECT_EQ(result.type, NPVariantType_String) << c.length;
    EXPECT_EQ(Utf8ToWide(result.text), c.result != nullptr ? c.result : L"") << c.length;
    const std::wstring outcome =
        c.result != nullptr ? L"EncodeBase64：Base64编码成功" : L"EncodeBase64：Base64编码失败(Error-1)";
    EXPECT_EQ(NewLogLines(from),
              (Lines{L"EncodeBase64：准备对 C:\\scan.pdf执行Base64编码", outcome}))
        << c.length;
    Lines journal = {L"Qel_EncodeBase64(\"C:\\scan.pdf\", &-1)"};
    if (c.result != nullptr)
      journal.push_back(L"Qel_GetBase64String(buffer, " + std::to_wstring(c.length) + L")");
    EXPECT_EQ(Journal(), journal) << c.length;
  }
}

TEST_F(CardCommandsTest, EncodeBase64ReportsTheSdkCodeOfAFailure) {
  QelSim_SetLastError(12, L"file not found");
  for (const char* operation : {"Qel_EncodeBase64", "Qel_GetBase64String"}) {
    QelSim_SetResult("Qel_EncodeBase64", 1);
    QelSim_SetResult("Qel_GetBase64String", 1);
    QelSim_SetResult(operation, 0);
    QelSim_SetBase64("QUJD");
    const size_t from = LogLines().size();
    EXPECT_EQ(EncodeBase64("C:\\scan.pdf"), L"") << operation;
    EXPECT_EQ(NewLogLines(from), (Lines{L"EncodeBase64：准备对 C:\\scan.pdf执行Base64编码",
                                        L"EncodeBase64：Base64编码失败(Error12)"}))
        << operation;
  }
}

TEST_F(CardCommandsTest, EncodeBase64OfAPathThatIsNoTextHandsTheSdkNull) {
  QelSim_SetBase64("QUJD");
  const size_t from = LogLines().size();
  const PageResult result = Call("EncodeBase64", {host::IntArg(3)});
  EXPECT_EQ(result.text, "QUJD");
  EXPECT_EQ(NewLogLines(from), (Lines{L"EncodeBase64：准备对 (null)执行Base64编码",
                                      L"EncodeBase64：Base64编码成功"}));
  EXPECT_EQ(Journal(), (Lines{L"Qel_EncodeBase64(null, &-1)", L"Qel_GetBase64String(buffer, 4)"}));
}

}  // namespace
