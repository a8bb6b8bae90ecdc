#include "simulator/Base64Text.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 76;

}  // namespace

std::string Base64Lines(const std::string& bytes) {
  const std::size_t characters = (bytes.size() + 2) / 3 * 4;
  std::string text;
  text.reserve(characters + characters / kLineLength * 2);
  std::size_t inLine = 0;
  auto put = [&](char c) {
    if (inLine == kLineLength) {
      text += "\r\n";
      inLine = 0;
    }
    text += c;
    ++inLine;
  };
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    const unsigned a = static_cast<unsigned char>(bytes[i]);
    const unsigned b = left > 1 ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    const unsigned c = left > 2 ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    const unsigned group = (a << 16) | (b << 8) | c;
    put(kAlphabet[(group >> 18) & 63]);
    put(kAlphabet[(group >> 12) & 63]);
    put(left > 1 ? kAlphabet[(group >> 6) & 63] : '=');
    put(left > 2 ? kAlphabet[group & 63] : '=');
  }
  return text;
}
