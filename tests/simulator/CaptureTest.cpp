// Qel_CaptureImage writes a real image of the current frame: in the format
// its extension names, at the set resolution, rotated, cut and coloured as
// set, or refuses with a code of its own and leaves no file.
#include <functional>

#include "ImageFiles.h"
#include "SimulatorTesting.h"

namespace {

using Capture = CameraTest;

// Compares the lowest byte with the two above it and ignores the top byte: 0x808080 is grey,
// 0x808081 is not.
bool IsGrey(std::uint32_t pixel) {
  return (pixel & 0xFF) == ((pixel >> 8) & 0xFF) && (pixel & 0xFF) == ((pixel >> 16) & 0xFF);
}

TEST_F(Capture, EachExtensionGivesItsFormatAtTheSetResolution) {
  struct Case {
    const wchar_t* name;
    GUID container;
  };
  // Both spellings of JPEG and TIFF are covered, and b.JPEG shows that the case of the extension
  // does not matter.
  const Case cases[] = {
      {L"a.jpg", GUID_ContainerFormatJpeg}, {L"b.JPEG", GUID_ContainerFormatJpeg},
      {L"c.png", GUID_ContainerFormatPng},  {L"d.bmp", GUID_ContainerFormatBmp},
      {L"e.tif", GUID_ContainerFormatTiff}, {L"f.tiff", GUID_ContainerFormatTiff},
  };
  ASSERT_EQ(1, Qel_SetResolution(0, 640, 480));
  for (const Case& c : cases) {
    // Narrows the name char by char, which is enough for these ASCII names.
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
    ASSERT_EQ(1, Qel_CaptureImage(0, Path(c.name).c_str()));
    const ImageFile image = InspectImage(Path(c.name));
    // Stops here if the file cannot be decoded, since the checks below read what the decoding
    // yields.
    ASSERT_TRUE(image.decoded);
    EXPECT_TRUE(IsEqualGUID(image.container, c.container));
    EXPECT_EQ(image.frames, (std::vector<FrameSize>{{640, 480}}));
    EXPECT_GT(DistinctColours(image.pixels), 16u) << "a scene, not a blank";
  }
  // Changes the size after captures have been made: the new setting applies to the next one
  // without a restart of the device.
  ASSERT_EQ(1, Qel_SetResolution(0, 800, 600));
  ASSERT_EQ(1, Qel_CaptureImage(0, Path(L"g.png").c_str()));
  EXPECT_EQ(InspectImage(Path(L"g.png")).frames, (std::vector<FrameSize>{{800, 600}}));
}

TEST_F(Capture, RotationTurnsAndCuttingKeepsThePage) {
  struct Case {
    int angle;
    int cutType;
    // A predicate and not a size, because a cut page is known only by its bounds. From a frame of
    // 640 x 480, an upright page must come out under 400 wide, under 480 high and higher than
    // wide; after a quarter turn the same limits hold with width and height exchanged.
    std::function<bool(const FrameSize&)> expected;
    const char* what;
  };
  const Case cases[] = {
      {90, 0,
       [](const FrameSize& s) {
         return s == FrameSize{480, 640};
       },
       "turned"},
      {270, 0,
       [](const FrameSize& s) {
         return s == FrameSize{480, 640};
       },
       "turned back"},
      {180, 0,
       [](const FrameSize& s) {
         return s == FrameSize{640, 480};
       },
       "upside down"},
      {0, 1,
       [](const FrameSize& s) { return s.width < 400 && s.height < 480 && s.height > s.width; },
       "the upright page"},
      {90, 1,
       [](const FrameSize& s) { return s.height < 400 && s.width < 480 && s.width > s.height; },
       "the page, turned"},
  };
  ASSERT_EQ(1, Qel_SetResolution(0, 640, 480));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Settings stay on the device from one case to the next, so each case sets both angle and cut.
    // Each capture also goes to the same path and has to replace the image of the case before.
    ASSERT_EQ(1, Qel_SetVideoAngle(0, c.angle));
    ASSERT_EQ(1, Qel_SetCutPageType(0, c.cutType));
    ASSERT_EQ(1, Qel_CaptureImage(0, Path(L"x.png").c_str()));
    const ImageFile image = InspectImage(Path(L"x.png"));
    // Must be an ASSERT: the next check reads frames[0].
    ASSERT_EQ(image.frames.size(), 1u);
    EXPECT_TRUE(c.expected(image.frames[0]))
        << image.frames[0].width << " x " << image.frames[0].height;
  }
  // A margin around the page keeps more than the page alone.
  ASSERT_EQ(1, Qel_SetVideoAngle(0, 0));
  // Cutting is still at type 1, left by the last case of the loop; only the angle is put back
  // before this capture. A case added at the end with another cut type would change what page.png
  // holds.
  ASSERT_EQ(1, Qel_CaptureImage(0, Path(L"page.png").c_str()));
  ASSERT_EQ(1, Qel_SetCutPageType(0, 2));
  ASSERT_EQ(1, Qel_CaptureImage(0, Path(L"margin.png").c_str()));
  // With at(0), an image without frames throws, which fails the test, where an index would read
  // past the end.
  const FrameSize page = InspectImage(Path(L"page.png")).frames.at(0);
  const FrameSize margin = InspectImage(Path(L"margin.png")).frames.at(0);
  EXPECT_GT(margin.width, page.width);
  EXPECT_GT(margin.height, page.height);
  // The margin may not reach beyond the captured frame, which is 480 high.
  EXPECT_LE(margin.height, 480u);
}

TEST_F(Capture, GreyAndBlackAndWhiteModes) {
  ASSERT_EQ(1, Qel_SetResolution(0, 640, 480));
  ASSERT_EQ(1, Qel_CaptureImage(0, Path(L"colour.png").c_str()));
  const ImageFile colour = InspectImage(Path(L"colour.png"));
  // A single pixel with unequal channels is enough to count as colour.
  EXPECT_FALSE(std::all_of(colour.pixels.begin(), colour.pixels.end(), IsGrey));

  ASSERT_EQ(1, Qel_SetColorMode(0, 1));
  ASSERT_EQ(1, Qel_CaptureImage(0, Path(L"grey.png").c_str()));
  const ImageFile grey = InspectImage(Path(L"grey.png"));
  // all_of is true for an empty range, so an image without pixels has to be ruled out first.
  ASSERT_FALSE(grey.pixels.empty());
  EXPECT_TRUE(std::all_of(grey.pixels.begin(), grey.pixels.end(), IsGrey));
  // More than two shades tell the grey mode from the black and white one, whose pixels would pass
  // IsGrey as well.
  EXPECT_GT(DistinctColours(grey.pixels), 2u);

  ASSERT_EQ(1, Qel_SetColorMode(0, 2));
  ASSERT_EQ(1, Qel_CaptureImage(0, Path(L"bw.png").c_str()));
  const ImageFile blackAndWhite = InspectImage(Path(L"bw.png"));
  // Exactly two colours, together with the check below, means that both black and white occur.
  EXPECT_EQ(DistinctColours(blackAndWhite.pixels), 2u);
  EXPECT_TRUE(std::all_of(blackAndWhite.pixels.begin(), blackAndWhite.pixels.end(),
                          [](std::uint32_t p) { return p == 0 || p == 0xFFFFFF; }));
}

TEST_F(Capture, BrightnessMovesThePixels) {
  // The plain mean of the three channels on a scale of 0 to 255: a pixel 0x102030 counts as (16 +
  // 32 + 48) / 3 = 32. An image without pixels gives 0 / 0, a NaN, and as comparisons with it are
  // false the test then fails.
  auto meanLuma = [](const ImageFile& image) {
    double sum = 0;
    for (std::uint32_t p : image.pixels) sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    return sum / (3.0 * image.pixels.size());
  };
  ASSERT_EQ(1, Qel_SetResolution(0, 640, 480));
  // Taken before the property is first set, so it shows the brightness the device starts with.
  ASSERT_EQ(1, Qel_CaptureImage(0, Path(L"normal.png").c_str()));
  ASSERT_EQ(1, Qel_SetImageProperty(0, 0, 90));
  ASSERT_EQ(1, Qel_CaptureImage(0, Path(L"bright.png").c_str()));
  ASSERT_EQ(1, Qel_SetImageProperty(0, 0, 10));
  ASSERT_EQ(1, Qel_CaptureImage(0, Path(L"dark.png").c_str()));
  const double normal = meanLuma(InspectImage(Path(L"normal.png")));
  // A distance of 30 out of 255 on either side cannot come from rounding alone.
  EXPECT_GT(meanLuma(InspectImage(Path(L"bright.png"))), normal + 30);
  EXPECT_LT(meanLuma(InspectImage(Path(L"dark.png"))), normal - 30);
}

TEST_F(Capture, RefusalsHaveTheirCodesAndLeaveNoFile) {
  // With a folder of this name in place, the path has a supported extension and an existing
  // parent, and only the writing itself can fail.
  ASSERT_TRUE(CreateDirectoryW(Path(L"taken.jpg").c_str(), nullptr));
  struct Case {
    int device;
    std::wstring path;
    int code;
  };
  // Each case is wrong in one respect, so its code can be put down to that reason and does not
  // depend on the order of the checks.
  const Case cases[] = {
      {1, Path(L"a.jpg"), kQelSimNoSuchDevice},
      {-1, Path(L"a.jpg"), kQelSimNoSuchDevice},
      {0, L"", kQelSimNoPath},
      {0, Path(L"a.gif"), kQelSimUnsupportedFileType},
      {0, Path(L"noextension"), kQelSimUnsupportedFileType},
      {0, Path(L"missing\\a.jpg"), kQelSimFolderMissing},
      {0, Path(L"taken.jpg"), kQelSimFileNotWritten},  // a folder of that name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(0, Qel_CaptureImage(c.device, c.path.c_str()));
    EXPECT_EQ(c.code, LastErrorCode());
  }
  // Stands apart from the table because a std::wstring cannot be made from a null pointer.
  EXPECT_EQ(0, Qel_CaptureImage(0, nullptr));
  EXPECT_EQ(kQelSimNoPath, LastErrorCode());
  EXPECT_EQ(testing_util::CountEntries(folder.path()), 1) << "only the folder made above";

  // Stopping comes last, since the cases above need a started device to reach their own codes. The
  // path is a valid one, so the refusal is due to the stop.
  ASSERT_EQ(1, Qel_StopDevice(0));
  EXPECT_EQ(0, Qel_CaptureImage(0, Path(L"a.jpg").c_str()));
  EXPECT_EQ(kQelSimNotStarted, LastErrorCode());
  EXPECT_FALSE(testing_util::Exists(Path(L"a.jpg")));
}

TEST_F(Capture, ARefusedSettingLeavesTheCaptureAsItWas) {
  ASSERT_EQ(1, Qel_SetResolution(0, 640, 480));
  EXPECT_EQ(0, Qel_SetResolution(0, 641, 480));
  EXPECT_EQ(0, Qel_SetVideoAngle(0, 45));
  EXPECT_EQ(0, Qel_SetCutPageType(0, 3));
  // The size answers for all three refused settings: another resolution, a turn by 45 degrees or a
  // cut would each be expected to change it from 640 x 480.
  ASSERT_EQ(1, Qel_CaptureImage(0, Path(L"a.png").c_str()));
  EXPECT_EQ(InspectImage(Path(L"a.png")).frames, (std::vector<FrameSize>{{640, 480}}));
}

}  // namespace
