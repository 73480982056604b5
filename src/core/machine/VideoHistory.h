#pragma once
// The recorded frames of video memory, oldest first.
//
// Every reader sees exactly the frames a plain list of full copies would hold, but frames are
// stored compactly: each one as the bytes that changed since the previous frame, with a full
// key frame every so often. The history is capped in memory; past the cap Add refuses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/Status.h"

namespace tarvel {

class TVideoHistory {
public:
  static constexpr size_t kDefaultCapBytes = size_t{256} << 20; // 256 MiB
  static const std::string kFullMessage;                         // the status past the cap

  explicit TVideoHistory(size_t capBytes = kDefaultCapBytes);

  // Appends a copy of the frame (FrameSize bytes). Every frame of one history has the same size;
  // a call with another size after Clear starts a history of that size.
  Status Add(const uint8_t* frame, size_t frameSize);
  void Clear();

  size_t Count() const;
  size_t FrameSize() const;
  // The frame at Index (0 = oldest). Index must be below Count().
  std::vector<uint8_t> Frame(size_t index) const;
  // Fills Out (resized to FrameSize) with the frame at Index; cheaper in a loop.
  void FrameInto(size_t index, std::vector<uint8_t>& out) const;

  // Bytes of memory the stored frames take (what the cap is tested against).
  size_t BytesUsed() const;
  size_t CapBytes() const;

private:
  // Representation is the implementation's own (see VideoHistory.cpp).
  size_t cap_;
  size_t frameSize_ = 0;
  size_t count_ = 0;
  std::vector<uint8_t> last_; // the newest frame in full
};

} // namespace tarvel
