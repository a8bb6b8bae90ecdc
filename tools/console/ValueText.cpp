/*
 * Turns script values into the text that the console prints. FormatValue picks the form by the
 * value's type and leaves doubles to FormatNumber and strings to QuoteString. QuoteString walks
 * the bytes with Utf8SequenceLength, which decides whether a sequence is copied whole or its first
 * byte is escaped. The functions keep no state between calls.
 */
#include "tools/console/ValueText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace console {
namespace {

// The length of the well-formed UTF-8 sequence at text[i] (0 when there is none).
size_t Utf8SequenceLength(const std::string& text, size_t i) {
  // The caller passes an index inside the text. The lead byte gives the length and narrows the
  // second byte's range: C3 A9 gives 2, while C0 80 gives 0, as C0 starts no valid sequence.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  // Must come before the later bytes are read: a sequence cut off by the text's end counts as
  // malformed.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

std::string QuoteString(const std::string& utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t length = Utf8SequenceLength(utf8, i);
    // Only one byte is skipped, so that good text after a bad byte is still recognized: the bytes
    // 41 E9 42 print as "A\xE9B".
    if (length == 0) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(utf8, i, length);
      i += length;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

std::string FormatNumber(double value) {
  // NaN and the infinities are settled first, as the digit search below works on finite numbers
  // only.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";  // -0 too, as a script prints it
  std::string sign;
  if (value < 0) {
    sign = "-";
    value = -value;
  }
  // The shortest digits that read back as the value, as d.ddde±x.
  char text[40];
  // Seventeen significant digits are enough for any double, so the loop ends with a text that
  // reads back. 0.1 stops at the first try, 1e-01.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  std::string digits;
  const char* p = text;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  const int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // k counts the digits and n places the point among them. 2.5 has digits 25 and n = 1; 1500 has
  // digits 15 and n = 4.
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // the decimal point's place after the first digit
  // Whole numbers are filled up with zeros: 15 with n = 4 gives 1500. 1e21 has n = 22 and goes on
  // to the exponent form.
  if (k <= n && n <= 21) return sign + digits + std::string(static_cast<size_t>(n - k), '0');
  if (0 < n && n <= 21) return sign + digits.substr(0, n) + "." + digits.substr(n);
  // Small numbers get zeros after the point: 25 with n = -3 gives 0.00025. 0.000001 (n = -5) is
  // still fixed, 1e-7 (n = -6) is not.
  if (-6 < n && n <= 0) return sign + "0." + std::string(static_cast<size_t>(-n), '0') + digits;
  std::string mantissa = digits.substr(0, 1);
  if (k > 1) mantissa += "." + digits.substr(1);
  return sign + mantissa + "e" + (n - 1 >= 0 ? "+" : "-") + std::to_string(std::abs(n - 1));
}

// Reads only the field that belongs to the type. An Int32 17 and a Double 17 print alike.
std::string FormatValue(const ScriptValue& value) {
  switch (value.type) {
    case ValueType::Undefined:
      return "undefined";
    case ValueType::Null:
      return "null";
    case ValueType::Boolean:
      return value.boolean ? "true" : "false";
    case ValueType::Int32:
      return std::to_string(value.int32);
    case ValueType::Double:
      return FormatNumber(value.number);
    case ValueType::String:
      return QuoteString(value.text);
    case ValueType::Object:
      return "object";
  }
  return "undefined";
}

}  // namespace console
