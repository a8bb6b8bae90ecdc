/*
 * Scores two pictures by the correlation of their grey thumbnails. MakeThumbnail reduces each to
 * 32 x 32 greys with their mean and spread, which FaceSimilarity then combines.
 */
#include "simulator/FaceSimilarity.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int kThumbnailSide = 32;
constexpr int kCount = kThumbnailSide * kThumbnailSide;

struct Thumbnail {
  double values[kCount];
  double mean = 0;
  double spread = 0;  // root of the summed squared deviations
};

Thumbnail MakeThumbnail(const Image& image) {
  const Image small = Scale(image, kThumbnailSide, kThumbnailSide);
  Thumbnail thumbnail;
  for (int i = 0; i < kCount; ++i) {
    // An empty picture counts as all black, so its spread is 0 and it is scored as a flat one.
    thumbnail.values[i] = small.empty() ? 0 : Luma(small.pixels[i]);
    thumbnail.mean += thumbnail.values[i] / kCount;
  }
  double squares = 0;
  for (double value : thumbnail.values)
    squares += (value - thumbnail.mean) * (value - thumbnail.mean);
  thumbnail.spread = std::sqrt(squares);
  return thumbnail;
}

}  // namespace

int FaceSimilarity(const Image& first, const Image& second) {
  const Thumbnail a = MakeThumbnail(first);
  const Thumbnail b = MakeThumbnail(second);
  // Flat pictures are handled apart, because their spread would make the division below
  // meaningless.
  constexpr double kFlat = 1e-6;
  if (a.spread < kFlat || b.spread < kFlat) {
    if (a.spread >= kFlat || b.spread >= kFlat) return 0;
    // Even greys of 100 and 151 differ by 51, which gives 100 - 20 = 80.
    return 100 - static_cast<int>(std::lround(std::abs(a.mean - b.mean) * 100 / 255));
  }
  double products = 0;
  for (int i = 0; i < kCount; ++i) products += (a.values[i] - a.mean) * (b.values[i] - b.mean);
  const double correlation = products / (a.spread * b.spread);
  return correlation <= 0 ? 0 : static_cast<int>(std::lround(std::fmin(1.0, correlation) * 100));
}
