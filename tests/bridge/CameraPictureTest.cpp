// What the live video may be sent at: the camera's picture as the page's own
// calls told it, and a window's size fitted within it.
#include <gtest/gtest.h>

#include "bridge/CameraPicture.h"

namespace bridge {
namespace {

std::vector<Value> Args(Value width, Value height) { return {Value::String("0"), std::move(width), std::move(height)}; }

TEST(CameraPicture, ASetResolutionTheCameraTookWinsOverTheLargestOffered) {
  CameraPicture picture;
  EXPECT_EQ(picture.Most().width, 0) << "nothing known at first";
  picture.Observe("GetResolution", {Value::Int32(0)},
                  Value::String(R"({"Resolution":["640*480","2592*1944","1600*1200","x*1","9*"]})"));
  EXPECT_EQ(picture.Most().width, 2592);
  EXPECT_EQ(picture.Most().height, 1944);
  const struct {
    const char* what;
    Value width, height, result;
    int expectedWidth;
  } table[] = {
      {"digit texts, accepted", Value::String("1280"), Value::String("720"), Value::Int32(0), 1280},
      {"refused by the camera", Value::String("320"), Value::String("240"), Value::Int32(-6), 1280},
      {"numbers, which the plug-in refuses", Value::Int32(1600), Value::Int32(1200), Value::Int32(0), 1280},
      {"an empty width", Value::String(""), Value::String("480"), Value::Int32(0), 1280},
      {"a zero height", Value::String("640"), Value::String("0"), Value::Int32(0), 1280},
      {"not digits", Value::String("64x"), Value::String("480"), Value::Int32(0), 1280},
      {"too large to be a side", Value::String("70000"), Value::String("480"), Value::Int32(0), 1280},
      {"a later one, accepted", Value::String("800"), Value::String("600"), Value::Int32(0), 800},
      {"not a code", Value::String("640"), Value::String("480"), Value::String("0"), 800},
  };
  for (const auto& row : table) {
    picture.Observe("SetResolution", Args(row.width, row.height), row.result);
    EXPECT_EQ(picture.Most().width, row.expectedWidth) << row.what;
  }
  picture.Observe("SetResolution", {Value::String("640")}, Value::Int32(0));
  EXPECT_EQ(picture.Most().width, 800) << "too few arguments";
  // A later list does not undo a resolution that was set.
  picture.Observe("GetResolution", {Value::Int32(0)}, Value::String(R"({"Resolution":["4000*3000"]})"));
  EXPECT_EQ(picture.Most().width, 800);
  EXPECT_EQ(picture.Most().height, 600);
}

TEST(CameraPicture, AListThatIsNoneKnowsNothing) {
  for (const char* list : {"", "{", R"({"Resolution":[]})", R"({"Resolution":"640*480"})", R"(["640*480"])",
                           R"({"Resolution":[640,"0*0","-1*5"]})"}) {
    CameraPicture picture;
    picture.Observe("GetResolution", {Value::Int32(0)}, Value::String(list));
    EXPECT_EQ(picture.Most().width, 0) << list;
  }
}

TEST(CameraPicture, AWindowFitsWithinThePictureItsShapeKept) {
  const struct {
    PictureSize size, most, expected;
  } table[] = {
      {{1280, 720}, {1600, 1200}, {1280, 720}},    // smaller: as it is, never larger
      {{4096, 3072}, {2592, 1944}, {2592, 1944}},  // the same shape
      {{3200, 1200}, {1600, 1200}, {1600, 600}},   // wider
      {{1000, 3000}, {1600, 1200}, {400, 1200}},   // taller
      {{4096, 1}, {640, 480}, {640, 1}},           // never less than a pixel
      {{4096, 3072}, {0, 0}, {4096, 3072}},        // nothing known
  };
  for (const auto& row : table) {
    const PictureSize fit = FitWithin(row.size, row.most);
    EXPECT_EQ(fit.width, row.expected.width) << row.size.width << "x" << row.size.height;
    EXPECT_EQ(fit.height, row.expected.height) << row.size.width << "x" << row.size.height;
  }
}

}  // namespace
}  // namespace bridge
