#include "simulator/Base64Text.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 76;
constexpr std::size_t kBytesPerLine = kLineLength / 4 * 3;

// Three bytes as four characters at out.
inline void PutGroup(const unsigned char* in, char* out) {
  const unsigned group = static_cast<unsigned>(in[0]) << 16 | static_cast<unsigned>(in[1]) << 8 | in[2];
  out[0] = kAlphabet[group >> 18];
  out[1] = kAlphabet[(group >> 12) & 63];
  out[2] = kAlphabet[(group >> 6) & 63];
  out[3] = kAlphabet[group & 63];
}

}  // namespace

// The text is written in place into a string of its final size: whole lines
// of 57 bytes a loop, then the last line with its padding.
std::string Base64Lines(const std::string& bytes) {
  const std::size_t characters = (bytes.size() + 2) / 3 * 4;
  const std::size_t lines = (characters + kLineLength - 1) / kLineLength;
  std::string text(characters + (lines > 0 ? (lines - 1) * 2 : 0), '\0');
  const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = in + bytes.size();
  char* out = &text[0];
  while (static_cast<std::size_t>(end - in) > kBytesPerLine) {
    for (std::size_t i = 0; i < kBytesPerLine; i += 3) PutGroup(in + i, out + i / 3 * 4);
    in += kBytesPerLine;
    out += kLineLength;
    *out++ = '\r';
    *out++ = '\n';
  }
  while (end - in >= 3) {
    PutGroup(in, out);
    in += 3;
    out += 4;
  }
  if (end > in) {
    const unsigned char last[3] = {in[0], end - in > 1 ? in[1] : static_cast<unsigned char>(0), 0};
    PutGroup(last, out);
    if (end - in == 1) out[2] = '=';
    out[3] = '=';
  }
  return text;
}
