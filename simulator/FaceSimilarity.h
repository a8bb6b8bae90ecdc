// How alike two face images look, as Qel_FaceVertify scores them: both are
// reduced to small grey thumbnails and compared by their correlation.
#pragma once

#include "simulator/Image.h"

// 0 (unrelated, or inverted) to 100 (the same picture); pictures of one
// even grey compare by their greys alone.
int FaceSimilarity(const Image& first, const Image& second);
