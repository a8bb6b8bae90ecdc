// Qel_MakeMultiPageFile gathers the images captured since the last such
// file into a PDF or a multi-page TIFF; Qel_Merge2Images puts two image
// files into one.
#include "ImageFiles.h"
#include "SimulatorTesting.h"

namespace {

// The page objects of a PDF: "/Type /Page", but not the page tree's "/Type /Pages".
int PdfPageCount(const std::string& pdf) {
  // The search moves on by one character after each hit, and a hit followed by "s" is the page
  // tree. One "/Type /Pages" and three "/Type /Page" objects therefore give 3. This relies on the
  // objects standing uncompressed in the file, with exactly one space in the marker.
  int count = 0;
  const std::string marker = "/Type /Page";
  for (std::size_t at = pdf.find(marker); at != std::string::npos; at = pdf.find(marker, at + 1)) {
    if (at + marker.size() < pdf.size() && pdf[at + marker.size()] != 's') ++count;
  }
  return count;
}

// File names never repeat within a test, because a file captured twice counts as one page and
// would upset the expected page counts.
class MultiPage : public CameraTest {
 protected:
  // Captures at each size in turn, as page0.jpg, page1.png, page2.bmp,
  // page3.jpg, ... numbered on from the test's earlier captures.
  std::vector<std::wstring> CaptureAt(const std::vector<FrameSize>& sizes) {
    // The format changes with each capture, so the files made from three or more captures mix
    // JPEG, PNG and BMP pages.
    const wchar_t* const extensions[] = {L".jpg", L".png", L".bmp"};
    std::vector<std::wstring> paths;
    // The index i walks the sizes of this call, while captures_ runs on across calls: after three
    // captures the next call begins with page3.jpg.
    for (std::size_t i = 0; i < sizes.size(); ++i, ++captures_) {
      paths.push_back(Path(L"page" + std::to_wstring(captures_) + extensions[captures_ % 3]));
      // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void.
      EXPECT_EQ(1, Qel_SetResolution(0, static_cast<int>(sizes[i].width),
                                     static_cast<int>(sizes[i].height)));
      EXPECT_EQ(1, Qel_CaptureImage(0, paths.back().c_str()));
    }
    return paths;
  }

 private:
  // GoogleTest builds a new fixture for each test, so the numbering starts at 0 every time.
  int captures_ = 0;
};

TEST_F(MultiPage, APdfHasOnePagePerCaptureAndTheListStartsAgain) {
  CaptureAt({{640, 480}, {800, 600}, {640, 480}});
  // The first option chooses the order of the pages, the second whether the captured files are
  // deleted afterwards.
  ASSERT_EQ(1, Qel_MakeMultiPageFile(Path(L"scan.pdf").c_str(), 0, 0));
  const std::string pdf = ReadBytes(Path(L"scan.pdf"));
  // Searching backwards from position 0 can match only at the very start, so this is a test for
  // the prefix.
  EXPECT_EQ(0u, pdf.rfind("%PDF-", 0));
  EXPECT_EQ(PdfPageCount(pdf), 3);
  EXPECT_NE(pdf.find("/Count 3"), std::string::npos);
  // DCTDecode is the PDF filter for JPEG data.
  EXPECT_NE(pdf.find("/Filter /DCTDecode"), std::string::npos);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);

  // The successful file above emptied the list, so there is nothing to make a second one from. The
  // capture that follows gives one page, not four.
  EXPECT_EQ(0, Qel_MakeMultiPageFile(Path(L"again.pdf").c_str(), 0, 0));
  EXPECT_EQ(kQelSimNothingCaptured, LastErrorCode());
  CaptureAt({{640, 480}});
  ASSERT_EQ(1, Qel_MakeMultiPageFile(Path(L"one.pdf").c_str(), 0, 0));
  EXPECT_EQ(PdfPageCount(ReadBytes(Path(L"one.pdf"))), 1);
}

TEST_F(MultiPage, ATiffHasOneFramePerCaptureInTheOrderAsked) {
  // The sizes differ so that a frame's size tells which capture it came from.
  CaptureAt({{640, 480}, {800, 600}});
  ASSERT_EQ(1, Qel_MakeMultiPageFile(Path(L"scan.tif").c_str(), 0, 0));
  const ImageFile inOrder = InspectImage(Path(L"scan.tif"));
  EXPECT_TRUE(IsEqualGUID(inOrder.container, GUID_ContainerFormatTiff));
  EXPECT_EQ(inOrder.frames, (std::vector<FrameSize>{{640, 480}, {800, 600}}));

  // These three are the only frames expected below: the two captures before them went into
  // scan.tif. With the first option at 1 the latest capture comes first.
  CaptureAt({{640, 480}, {800, 600}, {1024, 768}});
  ASSERT_EQ(1, Qel_MakeMultiPageFile(Path(L"reversed.tiff").c_str(), 1, 0));
  EXPECT_EQ(InspectImage(Path(L"reversed.tiff")).frames,
            (std::vector<FrameSize>{{1024, 768}, {800, 600}, {640, 480}}));
}

// A file captured into again holds the new image only: it is one page, in
// the place of its latest capture.
TEST_F(MultiPage, AFileCapturedAgainIsOnePageWhereItWasLastCaptured) {
  const std::wstring first = Path(L"first.jpg");
  const std::wstring second = Path(L"second.jpg");
  ASSERT_EQ(1, Qel_SetResolution(0, 640, 480));
  ASSERT_EQ(1, Qel_CaptureImage(0, first.c_str()));
  ASSERT_EQ(1, Qel_SetResolution(0, 800, 600));
  ASSERT_EQ(1, Qel_CaptureImage(0, second.c_str()));
  ASSERT_EQ(1, Qel_SetResolution(0, 1024, 768));
  ASSERT_EQ(1, Qel_CaptureImage(0, first.c_str()));
  // The list is now second.jpg, then first.jpg. Had the earlier entry for first.jpg stayed, there
  // would be three frames, with 1024 x 768 both first and last.
  ASSERT_EQ(1, Qel_MakeMultiPageFile(Path(L"again.tif").c_str(), 0, 0));
  EXPECT_EQ(InspectImage(Path(L"again.tif")).frames, (std::vector<FrameSize>{{800, 600}, {1024, 768}}));
}

TEST_F(MultiPage, TheSecondOptionDeletesTheCapturedFiles) {
  // This pair is used up by kept.pdf, so the deletion further down concerns the second pair only.
  const std::vector<std::wstring> kept = CaptureAt({{640, 480}, {640, 480}});
  ASSERT_EQ(1, Qel_MakeMultiPageFile(Path(L"kept.pdf").c_str(), 0, 0));
  for (const std::wstring& path : kept) EXPECT_TRUE(testing_util::IsFile(path));
  const std::vector<std::wstring> deleted = CaptureAt({{640, 480}, {640, 480}});
  ASSERT_EQ(1, Qel_MakeMultiPageFile(Path(L"deleted.pdf").c_str(), 0, 1));
  for (const std::wstring& path : deleted) EXPECT_FALSE(testing_util::Exists(path));
  // The pages must have been read before their files were deleted.
  EXPECT_EQ(PdfPageCount(ReadBytes(Path(L"deleted.pdf"))), 2);
}

TEST_F(MultiPage, RefusalsHaveTheirCodesAndKeepTheCaptures) {
  // This capture has to survive the refusals below; it is one of the two pages counted at the end.
  CaptureAt({{640, 480}});
  struct Case {
    std::wstring path;
    int option1;
    int option2;
    int code;
  };
  // The options 2 and -1 lie just outside the valid 0 and 1. A .jpg name is refused here although
  // a capture accepts it, as a JPEG holds a single picture.
  const Case cases[] = {
      {Path(L"a.pdf"), 2, 0, kQelSimBadMultiPageOption},
      {Path(L"a.pdf"), 0, -1, kQelSimBadMultiPageOption},
      {Path(L"a.docx"), 0, 0, kQelSimUnsupportedFileType},
      {Path(L"a.jpg"), 0, 0, kQelSimUnsupportedFileType},
      {Path(L"missing\\a.pdf"), 0, 0, kQelSimFolderMissing},
      {L"", 0, 0, kQelSimNoPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(0, Qel_MakeMultiPageFile(c.path.c_str(), c.option1, c.option2));
    EXPECT_EQ(c.code, LastErrorCode());
  }
  // A capture deleted since fails the file once and leaves the list; the
  // captures that remain make the next one.
  const std::vector<std::wstring> more = CaptureAt({{640, 480}, {800, 600}});
  // Three captures are listed at this point: the one from the start and these two. Deleting one
  // makes the next file fail, after which two remain.
  ASSERT_TRUE(DeleteFileW(more[0].c_str()));
  EXPECT_EQ(0, Qel_MakeMultiPageFile(Path(L"a.pdf").c_str(), 0, 0));
  EXPECT_EQ(kQelSimFileMissing, LastErrorCode());
  // A failed file leaves nothing behind, not even the pages that could be read.
  EXPECT_FALSE(testing_util::Exists(Path(L"a.pdf")));
  ASSERT_EQ(1, Qel_MakeMultiPageFile(Path(L"a.pdf").c_str(), 0, 0));
  EXPECT_EQ(PdfPageCount(ReadBytes(Path(L"a.pdf"))), 2) << "the first capture and the 800 x 600";
}

using Merge = MultiPage;

TEST_F(Merge, SideBySideSumsTheWidthsAndOneAboveTheOtherTheHeights) {
  const std::vector<std::wstring> inputs = CaptureAt({{640, 480}, {800, 600}});
  struct Case {
    int mode;
    const wchar_t* output;
    GUID container;
    FrameSize size;
  };
  // The pictures keep their sizes, and the other dimension is the larger of the two: side by side
  // gives 640 + 800 = 1440 by 600, one above the other 800 by 480 + 600 = 1080. The output's
  // extension decides its format.
  const Case cases[] = {
      {0, L"side.jpg", GUID_ContainerFormatJpeg, {1440, 600}},
      {1, L"above.png", GUID_ContainerFormatPng, {800, 1080}},
      {0, L"side.bmp", GUID_ContainerFormatBmp, {1440, 600}},
      {1, L"above.tif", GUID_ContainerFormatTiff, {800, 1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(
        1, Qel_Merge2Images(inputs[0].c_str(), inputs[1].c_str(), Path(c.output).c_str(), c.mode));
    const ImageFile merged = InspectImage(Path(c.output));
    EXPECT_TRUE(IsEqualGUID(merged.container, c.container));
    // A merged TIFF, too, holds one frame with both pictures, not a frame for each.
    EXPECT_EQ(merged.frames, std::vector<FrameSize>{c.size});
  }
}

TEST_F(Merge, RefusalsHaveTheirCodesAndLeaveNoFile) {
  const std::vector<std::wstring> inputs = CaptureAt({{640, 480}});
  // The file exists and has an image's extension, so only its content can be the reason for the
  // refusal.
  ASSERT_TRUE(testing_util::WriteBytes(Path(L"text.jpg"), "not an image"));
  struct Case {
    std::wstring first;
    std::wstring output;
    int mode;
    int code;
  };
  // The second input is a good image throughout, so each refusal comes from the first input, the
  // output path or the mode. A .pdf output is refused here, unlike in Qel_MakeMultiPageFile.
  const Case cases[] = {
      {inputs[0], Path(L"out.jpg"), 2, kQelSimBadMergeMode},
      {inputs[0], Path(L"out.jpg"), -1, kQelSimBadMergeMode},
      {Path(L"none.jpg"), Path(L"out.jpg"), 0, kQelSimFileMissing},
      {Path(L"text.jpg"), Path(L"out.jpg"), 0, kQelSimImageUnreadable},
      {inputs[0], Path(L"out.pdf"), 0, kQelSimUnsupportedFileType},
      {inputs[0], Path(L"missing\\out.jpg"), 0, kQelSimFolderMissing},
      {inputs[0], L"", 0, kQelSimNoPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(0, Qel_Merge2Images(c.first.c_str(), inputs[0].c_str(), c.output.c_str(), c.mode));
    EXPECT_EQ(c.code, LastErrorCode());
  }
  // The first four cases name this output, so one check at the end covers them together.
  EXPECT_FALSE(testing_util::Exists(Path(L"out.jpg")));
}

}  // namespace
