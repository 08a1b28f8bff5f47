#include "gui/Painter/filter/NeighborWeightedFilter.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "system/Assert.h"

namespace gs {

namespace {

constexpr int kRowWiseDivisor = 256;
constexpr int kMaxLevel = 255;
constexpr int kMaxWeight = 256;  // 255 x 256 still fits 16 unsigned bits

// Two taps of one kernel row that share a weight (left == right for a single tap).
struct Tap {
  int left;
  int right;
  uint16_t weight;
  uint8_t full;  // what a source level of 255 gives: 255 x weight / 256
};

// A distinct kernel row, and the kernel rows (as row offsets di) that have it.
struct Profile {
  std::vector<int> weights;
  std::vector<Tap> taps;
  std::vector<int> rowOffsets;
};

// out[j] = max over the taps of max(p[j + left], p[j + right]) x weight / 256 for j in [first, last);
// p points at column 0 of a row padded with zeros on both sides.
void ApplyProfile(const uint8_t* __restrict p, const std::vector<Tap>& taps, uint8_t* __restrict out, int first,
                  int last) {
  std::fill(out + first, out + last, uint8_t{0});  // a profile row has at least one tap
  for (const Tap& tap : taps) {
    const uint8_t* __restrict a = p + tap.left;
    const uint8_t* __restrict b = p + tap.right;
    const uint16_t w = tap.weight;
    for (int j = first; j < last; ++j) {
      const uint8_t m = a[j] > b[j] ? a[j] : b[j];
      const auto v = static_cast<uint8_t>(static_cast<uint16_t>(m * w) >> 8);  // m x w fits 16 bits
      out[j] = out[j] > v ? out[j] : v;
    }
  }
}

// The same for a row whose levels are all 0 or 255 (text drawn without smoothing): a tap gives either 0
// or its `full` value, so a mask does what the multiplication did.
void ApplyProfileToBinaryRow(const uint8_t* __restrict p, const std::vector<Tap>& taps, uint8_t* __restrict out,
                             int first, int last) {
  std::fill(out + first, out + last, uint8_t{0});
  for (const Tap& tap : taps) {
    const uint8_t* __restrict a = p + tap.left;
    const uint8_t* __restrict b = p + tap.right;
    const uint8_t full = tap.full;
    for (int j = first; j < last; ++j) {
      const auto v = static_cast<uint8_t>((a[j] | b[j]) & full);
      out[j] = out[j] > v ? out[j] : v;
    }
  }
}

void MaxInto(uint8_t* __restrict target, const uint8_t* __restrict row, int first, int last) {
  for (int j = first; j < last; ++j) target[j] = target[j] > row[j] ? target[j] : row[j];
}

}  // namespace

NeighborWeightedFilter::NeighborWeightedFilter(IntGrid kernel, int kernelRowRadius, int kernelColRadius,
                                               int kernelDivisor)
    : weights(std::move(kernel)), divisor(kernelDivisor), rowRadius(kernelRowRadius), colRadius(kernelColRadius) {
  ORVO_ASSERT(rowRadius >= 0 && colRadius >= 0 && divisor != 0);
  ORVO_ASSERT(this->weights.Rows() == 2 * rowRadius + 1 && this->weights.Cols() == 2 * colRadius + 1);
}

int NeighborWeightedFilter::Apply(const IntGrid& source, int rowOffset, int colOffset, int height, int width, int row,
                                  int col) const {
  int m = 0;
  for (int di = -rowRadius; di <= rowRadius; ++di) {
    const int r = row + di;
    if (r < 0 || r >= height) continue;
    for (int dj = -colRadius; dj <= colRadius; ++dj) {
      const int c = col + dj;
      if (c < 0 || c >= width) continue;
      m = std::max(m, source[r + rowOffset][c + colOffset] * weights[di + rowRadius][dj + colRadius]);
    }
  }
  return m / divisor;
}

IntGrid NeighborWeightedFilter::ApplyToAll(const IntGrid& source, int height, int width) const {
  if (height <= 0 || width <= 0 || source.Rows() < height || source.Cols() < width || !WeightsFitRowWise())
    return Filter::ApplyToAll(source, height, width);
  const size_t count = static_cast<size_t>(height) * static_cast<size_t>(width);
  std::vector<uint8_t> levels(count);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const int level = source[r][c];
      if (level < 0 || level > kMaxLevel) return Filter::ApplyToAll(source, height, width);
      levels[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)] =
          static_cast<uint8_t>(level);
    }
  }
  std::vector<uint8_t> strengths(count);
  (void)ApplyToLevels(levels.data(), height, width, strengths.data());  // the weights were checked above
  IntGrid result(height, width);
  for (int i = 0; i < height; ++i) {
    const uint8_t* row = strengths.data() + static_cast<size_t>(i) * static_cast<size_t>(width);
    std::copy(row, row + width, result[i]);
  }
  return result;
}

bool NeighborWeightedFilter::WeightsFitRowWise() const {
  if (divisor != kRowWiseDivisor) return false;
  for (int k = 0; k < weights.Rows(); ++k) {
    for (int dj = 0; dj < weights.Cols(); ++dj) {
      if (weights[k][dj] < 0 || weights[k][dj] > kMaxWeight) return false;
    }
  }
  return true;
}

bool NeighborWeightedFilter::ApplyToLevels(const uint8_t* levels, int height, int width, uint8_t* strengths) const {
  if (!WeightsFitRowWise()) return false;
  if (height <= 0 || width <= 0) return true;
  // floor(max(x) / 256) = max(floor(x / 256)): each product is divided on its own, so every partial
  // result fits a byte and whole rows are handled as bytes.
  std::vector<Profile> profiles;
  for (int k = 0; k < weights.Rows(); ++k) {
    std::vector<int> row(weights[k], weights[k] + weights.Cols());
    if (std::all_of(row.begin(), row.end(), [](int w) { return w == 0; })) continue;
    auto same = std::find_if(profiles.begin(), profiles.end(), [&](const Profile& p) { return p.weights == row; });
    if (same != profiles.end()) {
      same->rowOffsets.push_back(k - rowRadius);
      continue;
    }
    Profile profile;
    profile.weights = row;
    profile.rowOffsets.push_back(k - rowRadius);
    for (int dj = 0; dj <= colRadius; ++dj) {
      const int left = row[static_cast<size_t>(colRadius - dj)];
      const int right = row[static_cast<size_t>(colRadius) + static_cast<size_t>(dj)];
      auto tap = [](int from, int to, int weight) {
        return Tap{from, to, static_cast<uint16_t>(weight), static_cast<uint8_t>(kMaxLevel * weight / kRowWiseDivisor)};
      };
      if (left == right) {
        if (left != 0) profile.taps.push_back(tap(-dj, dj, left));
        continue;
      }
      if (left != 0) profile.taps.push_back(tap(-dj, -dj, left));
      if (right != 0) profile.taps.push_back(tap(dj, dj, right));
    }
    profiles.push_back(std::move(profile));
  }

  const size_t rowLength = static_cast<size_t>(width);
  std::fill(strengths, strengths + static_cast<size_t>(height) * rowLength, uint8_t{0});
  std::vector<uint8_t> padded(rowLength + 2 * static_cast<size_t>(colRadius), 0);
  std::vector<uint8_t> profileRow(rowLength, 0);
  uint8_t* const p = padded.data() + colRadius;
  for (int s = 0; s < height && !profiles.empty(); ++s) {
    const uint8_t* src = levels + static_cast<size_t>(s) * rowLength;
    int first = 0;
    while (first < width && src[first] == 0) ++first;
    if (first == width) continue;  // an all-zero row adds nothing
    int last = width;
    while (src[last - 1] == 0) --last;
    bool binary = true;
    for (int c = first; c < last; ++c) {
      p[c] = src[c];
      binary = binary && (src[c] == 0 || src[c] == kMaxLevel);
    }
    // Outside [first - colRadius, last + colRadius) every tap reads zeros.
    const int from = std::max(0, first - colRadius);
    const int to = std::min(width, last + colRadius);
    for (const Profile& profile : profiles) {
      if (binary)
        ApplyProfileToBinaryRow(p, profile.taps, profileRow.data(), from, to);
      else
        ApplyProfile(p, profile.taps, profileRow.data(), from, to);
      for (int di : profile.rowOffsets) {
        const int target = s - di;
        if (target < 0 || target >= height) continue;
        MaxInto(strengths + static_cast<size_t>(target) * rowLength, profileRow.data(), from, to);
      }
    }
    std::fill(p + first, p + last, uint8_t{0});
  }
  return true;
}

}  // namespace gs
