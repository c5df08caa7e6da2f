#pragma once

#include <string>
#include <string_view>

namespace zelbrin::test_support {

/// Loads `bytes` as a sprite bitmap through the painter's ThumbnailCache and
/// returns what breaks its promises, or the empty text: a thumbnail is either
/// a picture no larger than the part asked for (that a large window can
/// show) in a paintable format, or broken with a reason that names the file
/// and no picture, or (only for an empty file) neither; a refresh of the
/// unchanged file loads nothing; a second load gives the same reason and the
/// same picture.
std::string CheckBitmapBytes(std::string_view bytes);

}  // namespace zelbrin::test_support
