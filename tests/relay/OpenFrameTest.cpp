// The open frame's payload is written anew from the origin alone.
#include <gtest/gtest.h>

#include <string>

#include "relay/OpenFrame.h"

namespace relay {
namespace {

TEST(OpenFrame, HoldsTheOriginAloneAsJson) {
  const struct {
    std::string origin;
    const char* payload;
  } table[] = {
      {"https://bank.example", R"({"origin":"https://bank.example"})"},
      {"http://localhost:8000", R"({"origin":"http://localhost:8000"})"},
      // Whatever an origin holds stays inside its string.
      {"https://a\",\"b\":\"c", R"({"origin":"https://a\",\"b\":\"c"})"},
      {"https://b\xC3\xA4nk.example\\\n", "{\"origin\":\"https://b\xC3\xA4nk.example\\\\\\n\"}"},
  };
  for (const auto& row : table) EXPECT_EQ(OpenFramePayload(row.origin), row.payload);
}

}  // namespace
}  // namespace relay
