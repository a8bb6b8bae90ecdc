#include "commands/CardCommands.h"

#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "commands/ByteRuns.h"
#include "commands/CommandShape.h"
#include "commands/CommandText.h"
#include "commands/JsonText.h"
#include "commands/ReplaceAll.h"
#include "commands/SdkText.h"
#include "commands/ZeroedBytes.h"
#include "commands/sdk/QelCameraInterface.h"
#include "log/LogText.h"
#include "util/CStringAndFilePro.h"
#include "util/ProcessEnvironment.h"

namespace {

const wchar_t kReadIDCardName[] = L"ScriptablePluginObject::ReadIDCard";
const wchar_t kEncodeBase64Name[] = L"ScriptablePluginObject::EncodeBase64";
const wchar_t kEncodeFailureFormat[] = L"Base64编码失败(Error%d)";
// Shown in the encoding's failure line when the SDK reported a length that
// cannot be used (negative, or too large to allocate): the SDK reported no
// failure, so there is no SDK code to show.
constexpr int kUnusableBase64Length = -1;
constexpr int kTempFolderCapacity = 260;

// The JSON keys of the card fields in argument order. A foreigner's card has
// its country in the third field and the English name in the fifth.
const wchar_t* const kNationFormKeys[kQelCardFieldCount] = {
    L"name",       L"sex",      L"nation",  L"birthday",   L"address",   L"cardID", L"issueOrgan",
    L"validStart", L"validEnd", L"sexCode", L"nationCode", L"appendMsg", L"CardId"};

constexpr int CardFieldStorage() {
  int units = 0;
  for (int capacity : kQelCardFieldCapacity) units += capacity;
  return units;
}

// The thirteen field buffers of Qel_ReadIDCard, zero-filled, one after the
// other in one block.
struct CardFieldBuffers {
  CardFieldBuffers() {
    wchar_t* next = storage;
    for (int i = 0; i < kQelCardFieldCount; ++i) {
      field[i] = next;
      next += kQelCardFieldCapacity[i];
    }
  }
  CardFieldBuffers(const CardFieldBuffers&) = delete;
  CardFieldBuffers& operator=(const CardFieldBuffers&) = delete;

  wchar_t storage[CardFieldStorage()] = {};
  wchar_t* field[kQelCardFieldCount];
};

// The photo file of one read. One at a path that the command chose itself is
// deleted when the read is over, encoded or failed; one at a path that the
// page named stays.
class CardPhoto {
 public:
  CardPhoto(std::wstring path, bool temporary) : path_(std::move(path)), temporary_(temporary) {}
  ~CardPhoto() {
    if (temporary_) DeleteFileW(path_.c_str());
  }
  CardPhoto(const CardPhoto&) = delete;
  CardPhoto& operator=(const CardPhoto&) = delete;

  const wchar_t* path() const { return path_.c_str(); }

 private:
  std::wstring path_;
  bool temporary_;
};

// Year, month, day, hour, minute and second of the UTC time, without leading
// zeros or separators.
std::wstring MakeTimeStamp() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return FormatText(L"%u%u%u%u%u%u", static_cast<unsigned>(now.wYear),
                    static_cast<unsigned>(now.wMonth), static_cast<unsigned>(now.wDay),
                    static_cast<unsigned>(now.wHour), static_cast<unsigned>(now.wMinute),
                    static_cast<unsigned>(now.wSecond));
}

// The folder of the temporary photos' "QelTemp": TEMP, or the system's
// temporary folder (without its trailing backslash) when TEMP is not set or
// empty. A folder that does not fit 260 wide characters with its terminator
// is refused by the conversion and leaves the folder part empty.
std::wstring TemporaryFolder() {
  std::string folder = ReadEnvironmentAnsi("TEMP");
  if (folder.empty()) folder = SystemTemporaryFolderAnsi();
  wchar_t wide[kTempFolderCapacity] = {};
  CStringAndFilePro::ConvertChar2WChar(folder.c_str(), wide, kTempFolderCapacity, CP_ACP);
  return SdkText(wide, kTempFolderCapacity);
}

// The temporary photo's path, its folder QelTemp made first when it is
// missing (a fresh profile has none, and a page cannot make it: without it
// every read would fail as if no card were there).
std::wstring TemporaryPhotoPath() {
  const std::wstring temporary = TemporaryFolder();
  if (!temporary.empty()) CreateDirectoryW((temporary + L"\\QelTemp").c_str(), nullptr);
  return FormatText(L"%s\\QelTemp\\IDCardTmp%s.jpg", temporary.c_str(), MakeTimeStamp().c_str());
}

// The JSON up to the photo's Base64 text: the fields, and the photo's key.
std::wstring CardJsonHead(const std::wstring (&fields)[kQelCardFieldCount], bool countryForm) {
  std::wstring json = L"{\"IDCardInfo\":{";
  for (int i = 0; i < kQelCardFieldCount; ++i) {
    const wchar_t* key = kNationFormKeys[i];
    if (countryForm && i == kQelCardNation) key = L"country";
    if (countryForm && i == kQelCardAddress) key = L"englishname";
    if (i > 0) json += L',';
    json += L'"';
    json += key;
    json += L"\":\"";
    AppendJsonText(json, fields[i]);
    json += L'"';
  }
  json += L",\"picBase64\":\"";
  return json;
}

const wchar_t kCardJsonTail[] = L"\"}}";

// A Base64 text in UTF-8 gives the JSON in UTF-8, written once into a block
// of its size: the head converted, the Base64 text copied in runs between
// the characters it must escape (a faulty SDK's), the tail. The head ends
// in ASCII, so converting it apart gives the bytes of the whole.
CommandText CardJsonUtf8(const std::wstring& head, const CommandText& base64, const BlockMemory* memory) {
  const int headBytes =
      WideCharToMultiByte(CP_UTF8, 0, head.c_str(), -1, nullptr, 0, nullptr, nullptr) - 1;
  if (headBytes < 0) return CommandText();
  const size_t size =
      static_cast<size_t>(headBytes) + JsonEscapedSize(base64.utf8(), base64.utf8Size()) + 3;
  ZeroedBytes block(size + 1, memory);
  if (block.data() == nullptr) return CommandText();
  WideCharToMultiByte(CP_UTF8, 0, head.c_str(), -1, block.data(), headBytes + 1, nullptr, nullptr);
  char* const end = PutJsonEscaped(block.data() + headBytes, base64.utf8(), base64.utf8Size());
  std::memcpy(end, "\"}}", 3);
  return CommandText::Utf8(std::move(block), size);
}

CommandText CardJson(const std::wstring (&fields)[kQelCardFieldCount], bool countryForm,
                     const CommandText& base64, const BlockMemory* memory) {
  std::wstring json = CardJsonHead(fields, countryForm);
  if (base64.IsUtf8()) return CardJsonUtf8(json, base64, memory);
  json.reserve(json.size() + base64.wide().size() + 3);
  AppendJsonText(json, base64.wide());
  json += kCardJsonTail;
  return CommandText(std::move(json));
}

std::wstring EncodingFailed(CommandState& state, int code) {
  KeepAndLog(state, kEncodeBase64Name, FormatText(kEncodeFailureFormat, code));
  return std::wstring();
}

// The SDK's Base64 bytes (length + 1 of them, zero-filled before the SDK
// wrote them) up to their first zero byte, read no further than length, as
// wide text through the ANSI code page. false: no memory for the wide text.
bool WidenBase64(char* bytes, int length, std::wstring* text) {
  const void* zero = std::memchr(bytes, '\0', static_cast<size_t>(length));
  const size_t count = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - bytes)
                                       : static_cast<size_t>(length);
  if (count >= INT_MAX) return false;
  // An SDK that filled all of length + 1 bytes left no terminator.
  bytes[count] = '\0';
  // The wide text is converted straight into the string, which a text of
  // this size is worth: a buffer of its own would be one more copy of it.
  // count bytes never give more than count wide characters.
  try {
    text->assign(count + 1, L'\0');
  } catch (const std::bad_alloc&) {
    return false;
  }
  CStringAndFilePro::ConvertChar2WChar(bytes, &(*text)[0], static_cast<int>(count + 1), CP_ACP);
  // A double-byte code page gives fewer characters than bytes, and no byte
  // but the terminator gives a zero: the text ends before the trailing zeros.
  size_t end = count;
  while (end > 0 && (*text)[end - 1] == L'\0') --end;
  text->resize(end);
  return true;
}

// Whether the active ANSI code page reads every byte from 1 to 0x7F as the
// character of that number, as every Windows ANSI code page does: then
// ASCII bytes from the SDK are their own UTF-8 text.
bool AnsiCodePageKeepsAscii() {
  static const bool keeps = [] {
    char ascii[0x80];
    for (int i = 1; i < 0x80; ++i) ascii[i - 1] = static_cast<char>(i);
    ascii[0x7F] = '\0';
    wchar_t wide[0x80] = {};
    if (MultiByteToWideChar(CP_ACP, 0, ascii, -1, wide, 0x80) != 0x80) return false;
    for (int i = 1; i < 0x80; ++i)
      if (wide[i - 1] != static_cast<wchar_t>(i)) return false;
    return true;
  }();
  return keeps;
}

}  // namespace

CommandText ReadIDCard(CommandState& state, CommandArguments args) {
  // A path that came as no text is the empty path: a temporary photo.
  const wchar_t* const pagePath = args[0] != nullptr ? args[0] : L"";
  KeepAndLog(state, kReadIDCardName,
             FormatText(L"准备读取二代证信息，并将头像照片保存到 %s", pagePath));

  const bool temporary = *pagePath == L'\0';
  const CardPhoto photo(temporary ? TemporaryPhotoPath() : std::wstring(pagePath), temporary);
  CardFieldBuffers buffers;
  wchar_t* const* f = buffers.field;
  if (Qel_ReadIDCard(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11],
                     f[12], photo.path()) == 0) {
    KeepAndLog(state, kReadIDCardName,
               FormatText(L"读取二代证信息失败(Error%d)", LastSdkErrorCode()));
    return std::wstring();
  }
  std::wstring fields[kQelCardFieldCount];
  for (int i = 0; i < kQelCardFieldCount; ++i)
    fields[i] = SdkText(buffers.field[i], static_cast<size_t>(kQelCardFieldCapacity[i]));
  // Nothing but ASCII letters and commas (or nothing at all) in the fifth
  // field: an English name, so a foreigner's card.
  const bool countryForm = CStringAndFilePro::IsLetters(fields[kQelCardAddress].c_str(), L",");

  // The photo's encoding is the page's EncodeBase64, with its own lines; a
  // failure leaves the photo out but the read stands.
  const wchar_t* const encodeArgs[] = {photo.path()};
  const CommandText base64 = EncodeBase64(state, encodeArgs);
  CommandText json = CardJson(fields, countryForm, base64, state.resultMemory);
  LogStep(state, kReadIDCardName, L"读取二代证信息成功");
  return json;
}

CommandText EncodeBase64(CommandState& state, CommandArguments args) {
  KeepAndLog(state, kEncodeBase64Name, FormatText(L"准备对 %s执行Base64编码", args[0]));

  int length = -1;
  if (Qel_EncodeBase64(args[0], &length) == 0) return EncodingFailed(state, LastSdkErrorCode());
  if (length < 0) return EncodingFailed(state, kUnusableBase64Length);
  ZeroedBytes bytes(static_cast<size_t>(length) + 1, state.resultMemory);
  if (bytes.data() == nullptr) return EncodingFailed(state, kUnusableBase64Length);
  if (Qel_GetBase64String(bytes.data(), length) == 0)
    return EncodingFailed(state, LastSdkErrorCode());
  // Base64 is ASCII, which the ANSI code page reads as itself: the bytes
  // are the page's text once the SDK's line breaks are out, and they stay
  // in the SDK's block. Anything else goes through wide text.
  bool ascii = false;
  const size_t count = AsciiTextLength(bytes.data(), static_cast<size_t>(length), &ascii);
  if (count >= INT_MAX) return EncodingFailed(state, kUnusableBase64Length);
  if (ascii && AnsiCodePageKeepsAscii()) {
    const size_t size = RemoveCrLfPairs(bytes.data(), count);
    LogStep(state, kEncodeBase64Name, L"Base64编码成功");
    return CommandText::Utf8(std::move(bytes), size);
  }
  std::wstring text;
  if (!WidenBase64(bytes.data(), length, &text)) return EncodingFailed(state, kUnusableBase64Length);
  bytes = ZeroedBytes();
  LogStep(state, kEncodeBase64Name, L"Base64编码成功");
  // The SDK breaks its Base64 lines with CR LF; the page gets one line.
  return ReplaceAll(std::move(text), L"\r\n", L"");
}
