// Qel_StartRecording writes a real AVI of Motion-JPEG frames until
// Qel_StopDevice; the file is read back as RIFF chunks here.
#include <windows.h>
#include <vfw.h>  // after windows.h, whose types it uses

#include <cstdint>

#include "ImageFiles.h"
#include "SimulatorTesting.h"

namespace {

std::uint32_t Read32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

struct Chunk {
  std::string id;
  std::size_t data;  // offset of the chunk's data
  std::uint32_t size;
};

// The chunks one after the other in [from, to), each padded to an even size.
std::vector<Chunk> Chunks(const std::string& bytes, std::size_t from, std::size_t to) {
  std::vector<Chunk> chunks;
  while (from + 8 <= to) {
    const Chunk chunk{bytes.substr(from, 4), from + 8, Read32(bytes, from + 4)};
    if (chunk.data + chunk.size > to) {
      ADD_FAILURE() << "chunk " << chunk.id << " runs past its list";
      break;
    }
    chunks.push_back(chunk);
    from = chunk.data + chunk.size + (chunk.size & 1);
  }
  return chunks;
}

const Chunk* Find(const std::vector<Chunk>& chunks, const std::string& bytes, const char* id,
                  const char* listType = nullptr) {
  for (const Chunk& chunk : chunks) {
    if (chunk.id == id && (listType == nullptr || bytes.compare(chunk.data, 4, listType) == 0)) {
      return &chunk;
    }
  }
  return nullptr;
}

struct AviSummary {
  std::uint32_t totalFrames = 0;   // main header
  std::uint32_t streamLength = 0;  // stream header
  std::uint32_t width = 0, height = 0;
  std::string handler;
  std::vector<std::string> frames;  // the '00dc' chunks' data
  std::size_t indexEntries = 0;
};

AviSummary ReadAvi(const std::string& bytes) {
  AviSummary avi;
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 4), "AVI ");
  EXPECT_EQ(Read32(bytes, 4) + 8u, bytes.size());
  const std::vector<Chunk> top = Chunks(bytes, 12, bytes.size());
  const Chunk* hdrl = Find(top, bytes, "LIST", "hdrl");
  const Chunk* movi = Find(top, bytes, "LIST", "movi");
  const Chunk* idx1 = Find(top, bytes, "idx1");
  if (hdrl == nullptr || movi == nullptr || idx1 == nullptr) {
    ADD_FAILURE() << "hdrl, movi or idx1 missing";
    return avi;
  }
  const std::vector<Chunk> header = Chunks(bytes, hdrl->data + 4, hdrl->data + hdrl->size);
  const Chunk* avih = Find(header, bytes, "avih");
  const Chunk* strl = Find(header, bytes, "LIST", "strl");
  if (avih == nullptr || strl == nullptr) {
    ADD_FAILURE() << "avih or strl missing";
    return avi;
  }
  avi.totalFrames = Read32(bytes, avih->data + 16);
  avi.width = Read32(bytes, avih->data + 32);
  avi.height = Read32(bytes, avih->data + 36);
  const std::vector<Chunk> stream = Chunks(bytes, strl->data + 4, strl->data + strl->size);
  const Chunk* strh = Find(stream, bytes, "strh");
  if (strh == nullptr) {
    ADD_FAILURE() << "strh missing";
    return avi;
  }
  EXPECT_EQ(bytes.substr(strh->data, 4), "vids");
  avi.handler = bytes.substr(strh->data + 4, 4);
  avi.streamLength = Read32(bytes, strh->data + 32);
  for (const Chunk& chunk : Chunks(bytes, movi->data + 4, movi->data + movi->size)) {
    if (chunk.id == "00dc") avi.frames.push_back(bytes.substr(chunk.data, chunk.size));
  }
  avi.indexEntries = idx1->size / 16;
  return avi;
}

// What the system's own AVI reader (Video for Windows) makes of the file.
struct AviFileInfo {
  bool opened = false;
  DWORD streams = 0;
  LONG frames = 0;
  DWORD rate = 0;
  DWORD scale = 0;
};

AviFileInfo ReadWithAviFile(const std::wstring& path) {
  AviFileInfo result;
  AVIFileInit();
  PAVIFILE file = nullptr;
  if (SUCCEEDED(AVIFileOpenW(&file, path.c_str(), OF_READ, nullptr))) {
    AVIFILEINFOW info = {};
    AVIFileInfoW(file, &info, sizeof info);
    result.streams = info.dwStreams;
    PAVISTREAM stream = nullptr;
    if (SUCCEEDED(AVIFileGetStream(file, &stream, streamtypeVIDEO, 0))) {
      AVISTREAMINFOW streamInfo = {};
      AVIStreamInfoW(stream, &streamInfo, sizeof streamInfo);
      result.opened = true;
      result.frames = AVIStreamLength(stream);
      result.rate = streamInfo.dwRate;
      result.scale = streamInfo.dwScale;
      AVIStreamRelease(stream);
    }
    AVIFileRelease(file);
  }
  AVIFileExit();
  return result;
}

using Recording = CameraTest;

TEST_F(Recording, AnAviOfJpegFramesUntilTheDeviceStops) {
  const std::wstring video = Path(L"clip.avi");
  ASSERT_EQ(1, Qel_StartRecording(0, video.c_str()));
  EXPECT_EQ(0, Qel_StartRecording(0, Path(L"second.avi").c_str()));
  EXPECT_EQ(kQelSimAlreadyRecording, LastErrorCode());
  // The live video goes on meanwhile; the recording keeps its own time.
  PumpUntil([] { return false; }, 300);
  ASSERT_EQ(1, Qel_StopDevice(0));

  const AviSummary avi = ReadAvi(ReadBytes(video));
  EXPECT_GT(avi.totalFrames, 0u);
  EXPECT_EQ(avi.streamLength, avi.totalFrames);
  EXPECT_EQ(avi.frames.size(), avi.totalFrames);
  EXPECT_EQ(avi.indexEntries, avi.totalFrames);
  EXPECT_EQ(avi.handler, "MJPG");
  // 1600 x 1200 by default, recorded within 640 x 480.
  EXPECT_EQ(avi.width, 640u);
  EXPECT_EQ(avi.height, 480u);
  ASSERT_FALSE(avi.frames.empty());
  ASSERT_TRUE(testing_util::WriteBytes(Path(L"frame.jpg"), avi.frames[0]));
  const ImageFile frame = InspectImage(Path(L"frame.jpg"));
  EXPECT_TRUE(IsEqualGUID(frame.container, GUID_ContainerFormatJpeg));
  EXPECT_EQ(frame.frames, (std::vector<FrameSize>{{640, 480}}));
  EXPECT_FALSE(testing_util::Exists(Path(L"second.avi")));

  const AviFileInfo system = ReadWithAviFile(video);
  ASSERT_TRUE(system.opened);
  EXPECT_EQ(system.streams, 1u);
  EXPECT_EQ(system.frames, static_cast<LONG>(avi.totalFrames));
  EXPECT_EQ(system.rate / system.scale, 15u) << "the default frame rate";
}

TEST_F(Recording, TheFramesFollowTheRotationAndAStopEndsEveryRecording) {
  ASSERT_EQ(1, Qel_SetVideoAngle(0, 90));
  ASSERT_EQ(1, Qel_StartRecording(0, Path(L"a.avi").c_str()));
  ASSERT_EQ(1, Qel_ReleaseDevice());
  const AviSummary turned = ReadAvi(ReadBytes(Path(L"a.avi")));
  EXPECT_EQ(turned.width, 360u);
  EXPECT_EQ(turned.height, 480u);
  EXPECT_GT(turned.totalFrames, 0u);
  EXPECT_EQ(turned.frames.size(), turned.totalFrames);
}

TEST_F(Recording, RefusalsHaveTheirCodes) {
  struct Case {
    int device;
    std::wstring path;
    int code;
  };
  const Case cases[] = {
      {1, Path(L"a.avi"), kQelSimNoSuchDevice},
      {0, Path(L"a.mp4"), kQelSimUnsupportedFileType},
      {0, Path(L"missing\\a.avi"), kQelSimFolderMissing},
      {0, L"", kQelSimNoPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(0, Qel_StartRecording(c.device, c.path.c_str()));
    EXPECT_EQ(c.code, LastErrorCode());
  }
  ASSERT_EQ(1, Qel_StopDevice(0));
  EXPECT_EQ(0, Qel_StartRecording(0, Path(L"a.avi").c_str()));
  EXPECT_EQ(kQelSimNotStarted, LastErrorCode());
  EXPECT_EQ(0, Qel_StopDevice(0));
  EXPECT_EQ(kQelSimNotStarted, LastErrorCode());
  EXPECT_EQ(testing_util::CountEntries(folder.path()), 0);
}

}  // namespace
