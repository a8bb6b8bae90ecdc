#include "commands/JsonText.h"

#include <cwchar>

void AppendJsonText(std::wstring& json, const wchar_t* value) {
  if (value == nullptr) return;
  static const wchar_t kHex[] = L"0123456789abcdef";
  for (const wchar_t* c = value; *c != L'\0'; ++c) {
    switch (*c) {
      case L'"': json += L"\\\""; break;
      case L'\\': json += L"\\\\"; break;
      case L'\b': json += L"\\b"; break;
      case L'\f': json += L"\\f"; break;
      case L'\n': json += L"\\n"; break;
      case L'\r': json += L"\\r"; break;
      case L'\t': json += L"\\t"; break;
      default:
        if (*c < 0x20) {
          json += L"\\u00";
          json += kHex[(*c >> 4) & 0xF];
          json += kHex[*c & 0xF];
        } else {
          json += *c;
        }
    }
  }
}

void AppendJsonText(std::wstring& json, const std::wstring& value) {
  AppendJsonText(json, value.c_str());
}

std::wstring JsonText(const std::wstring& value) {
  std::wstring json;
  json.reserve(value.size());
  AppendJsonText(json, value);
  return json;
}
