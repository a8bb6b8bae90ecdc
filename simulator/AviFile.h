// An AVI file (RIFF, AVI 1.0) of one video stream of Motion-JPEG frames,
// written as frames arrive: the headers first, the frames in the 'movi'
// list, and on Close the index and the final counts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class AviFile {
 public:
  AviFile() = default;
  AviFile(const AviFile&) = delete;
  AviFile& operator=(const AviFile&) = delete;
  ~AviFile() { Close(); }

  // Creates the file for frames of width x height at framesPerSecond:
  // 0, or the codes of WriteWholeFile.
  int Open(const wchar_t* path, int width, int height, int framesPerSecond);
  // One frame, a JPEG of the opened size. false once the file could not
  // take it (a write failed, or the file would outgrow AVI 1.0's 1 GiB).
  bool AddFrame(const std::string& jpeg);
  // Writes the index and the counts and closes the file; a file that was
  // never opened is left alone.
  void Close();

  int frames() const { return static_cast<int>(index_.size()); }

 private:
  struct IndexEntry {
    std::uint32_t offset;  // from the 'movi' list type
    std::uint32_t size;
  };

  std::string Headers() const;
  bool Write(const std::string& bytes);

  HANDLE file_ = INVALID_HANDLE_VALUE;
  int width_ = 0;
  int height_ = 0;
  int framesPerSecond_ = 0;
  std::uint32_t moviBytes_ = 0;  // of the frame chunks, padding included
  std::uint32_t largestFrame_ = 0;
  std::vector<IndexEntry> index_;
  bool failed_ = false;
};
