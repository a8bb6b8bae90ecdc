/*
 * Writes JPEG frames as a Motion JPEG AVI file. Open writes headers with the counts known so far,
 * AddFrame appends one chunk per frame and notes its place, and Close appends the index and then
 * writes the headers again over the first ones with the final counts. This works only because
 * Headers yields the same number of bytes each time. moviBytes_ and index_ tie the steps together:
 * offsets, sizes and the size limit are computed from them.
 */
#include "simulator/AviFile.h"

#include "simulator/Files.h"
#include "simulator/SimulatorControl.h"

namespace {

// 12 bytes of RIFF header, 8 + 192 for the header list and 12 to open the movi list make 224. A
// field added in Headers changes this and the list sizes written there.
constexpr std::uint32_t kHeaderBytes = 224;  // up to the first frame chunk
constexpr std::uint32_t kLargestFile = 1u << 30;
constexpr std::uint32_t kHasIndex = 0x10;  // AVIF_HASINDEX
constexpr std::uint32_t kKeyFrame = 0x10;  // AVIIF_KEYFRAME

// Lowest byte first, as RIFF wants: 0x12345678 becomes 78 56 34 12.
void Add32(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}
void Add16(std::string& bytes, std::uint16_t value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>(value >> 8);
}
void AddCode(std::string& bytes, const char* code) { bytes.append(code, 4); }

}  // namespace

int AviFile::Open(const wchar_t* path, int width, int height, int framesPerSecond) {
  // Must come before CreateFileW, since CREATE_ALWAYS empties an existing file.
  const int checked = CheckOutputPath(path);
  if (checked != 0) return checked;
  file_ = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) return kQelSimFileNotWritten;
  width_ = width;
  height_ = height;
  // Must not be zero: Headers divides by it.
  framesPerSecond_ = framesPerSecond;
  if (!Write(Headers())) {
    // Closed before deletion, because the handle was opened without delete sharing and would block
    // it.
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    DeleteFileW(path);
    return kQelSimFileNotWritten;
  }
  return 0;
}

bool AviFile::AddFrame(const std::string& jpeg) {
  if (file_ == INVALID_HANDLE_VALUE || failed_) return false;
  const std::uint32_t size = static_cast<std::uint32_t>(jpeg.size());
  const std::uint32_t padded = size + (size & 1);
  // The file's size if it were closed after this frame: chunk header, padded data, index header
  // and 16 bytes per index entry. With moviBytes_ at 0, a first frame of 1001 bytes gives 224 + 8
  // + 1002 + 8 + 16 = 1258. The sum is 64-bit so that it cannot wrap before the test.
  const unsigned long long after = static_cast<unsigned long long>(kHeaderBytes) + moviBytes_ + 8 +
                                   padded + 8 + 16ull * (index_.size() + 1);
  // Testing jpeg.size() itself catches a length that was cut to 32 bits above. A refusal here
  // leaves failed_ unset, so a smaller frame may still fit later.
  if (jpeg.size() > kLargestFile || after > kLargestFile) return false;
  std::string chunk;
  AddCode(chunk, "00dc");
  Add32(chunk, size);
  chunk += jpeg;
  // Chunks start on even offsets; the pad byte is not counted in the chunk's stated size.
  if (size & 1) chunk += '\0';
  if (!Write(chunk)) {
    // Part of the chunk may be on disk, so later offsets could no longer be trusted to match.
    failed_ = true;
    return false;
  }
  // Offsets count from the "movi" code, hence the 4, and are taken before moviBytes_ grows. After
  // a first frame of 1001 bytes, the second is at 4 + 8 + 1002 = 1014.
  index_.push_back({4 + moviBytes_, size});
  moviBytes_ += 8 + padded;
  if (size > largestFrame_) largestFrame_ = size;
  return true;
}

void AviFile::Close() {
  if (file_ == INVALID_HANDLE_VALUE) return;
  std::string index;
  AddCode(index, "idx1");
  Add32(index, static_cast<std::uint32_t>(16 * index_.size()));
  for (const IndexEntry& entry : index_) {
    AddCode(index, "00dc");
    // Each JPEG decodes without its neighbours, so every frame is a key frame.
    Add32(index, kKeyFrame);
    Add32(index, entry.offset);
    Add32(index, entry.size);
  }
  // Written before seeking back, while the file position is still behind the last frame.
  Write(index);
  LARGE_INTEGER start = {};
  if (SetFilePointerEx(file_, start, nullptr, FILE_BEGIN)) Write(Headers());
  CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}

std::string AviFile::Headers() const {
  const std::uint32_t frameCount = static_cast<std::uint32_t>(index_.size());
  const std::uint32_t fileBytes = kHeaderBytes + moviBytes_ + 8 + 16 * frameCount;
  std::string bytes;
  AddCode(bytes, "RIFF");
  // A RIFF size leaves out its own code and size field, 8 bytes.
  Add32(bytes, fileBytes - 8);
  AddCode(bytes, "AVI ");
  AddCode(bytes, "LIST");
  Add32(bytes, 192);
  AddCode(bytes, "hdrl");
  // The main header.
  AddCode(bytes, "avih");
  Add32(bytes, 56);
  // Microseconds per frame, rounded down: 25 gives 40000, 30 gives 33333. The stream header's rate
  // and scale keep the exact value.
  Add32(bytes, 1000000u / static_cast<std::uint32_t>(framesPerSecond_));
  Add32(bytes, largestFrame_ * static_cast<std::uint32_t>(framesPerSecond_));
  Add32(bytes, 0);
  Add32(bytes, kHasIndex);
  Add32(bytes, frameCount);
  Add32(bytes, 0);
  Add32(bytes, 1);  // streams
  // Suggested read buffer: the largest frame with its chunk header.
  Add32(bytes, largestFrame_ + 8);
  Add32(bytes, static_cast<std::uint32_t>(width_));
  Add32(bytes, static_cast<std::uint32_t>(height_));
  for (int i = 0; i < 4; ++i) Add32(bytes, 0);
  // The video stream.
  AddCode(bytes, "LIST");
  Add32(bytes, 116);
  AddCode(bytes, "strl");
  AddCode(bytes, "strh");
  Add32(bytes, 56);
  AddCode(bytes, "vids");
  AddCode(bytes, "MJPG");
  Add32(bytes, 0);                                             // flags
  Add16(bytes, 0);                                             // priority
  Add16(bytes, 0);                                             // language
  Add32(bytes, 0);                                             // initial frames
  Add32(bytes, 1);                                             // scale
  Add32(bytes, static_cast<std::uint32_t>(framesPerSecond_));  // rate: frames a second
  Add32(bytes, 0);                                             // start
  Add32(bytes, frameCount);
  Add32(bytes, largestFrame_);
  Add32(bytes, 0xFFFFFFFFu);  // quality: the default
  Add32(bytes, 0);            // sample size: frames vary
  Add16(bytes, 0);
  Add16(bytes, 0);
  Add16(bytes, static_cast<std::uint16_t>(width_));
  Add16(bytes, static_cast<std::uint16_t>(height_));
  AddCode(bytes, "strf");
  Add32(bytes, 40);
  Add32(bytes, 40);  // BITMAPINFOHEADER
  Add32(bytes, static_cast<std::uint32_t>(width_));
  Add32(bytes, static_cast<std::uint32_t>(height_));
  Add16(bytes, 1);
  Add16(bytes, 24);
  AddCode(bytes, "MJPG");
  Add32(bytes, static_cast<std::uint32_t>(width_ * height_ * 3));
  for (int i = 0; i < 4; ++i) Add32(bytes, 0);
  AddCode(bytes, "LIST");
  // The "movi" code counts towards the list's size.
  Add32(bytes, 4 + moviBytes_);
  AddCode(bytes, "movi");
  return bytes;
}

bool AviFile::Write(const std::string& bytes) {
  DWORD written = 0;
  // A short write counts as a failure too.
  return WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}
