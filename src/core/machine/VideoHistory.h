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
  static const std::string kFullMessage;                        // the status past the cap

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

private:
  // The frames are records in one byte stream held in fixed-size chunks, so growing never copies
  // what is stored. A record is either the whole frame or the bytes changed since the previous
  // frame (gap-coded offsets with their values). Every whole-frame record is a key frame listed
  // in keys_; random access decodes forward from the nearest key frame before the index.
  static constexpr size_t kChunkBits = 16;
  static constexpr size_t kChunkBytes = size_t{1} << kChunkBits;
  static constexpr size_t kNone = ~size_t{0};

  struct TKey {
    size_t frame; // index of the frame stored whole
    size_t pos;   // position of its record in the stream
  };

  size_t EncodeDelta(const uint8_t* frame);
  bool KeyDue(size_t deltaBytes) const;
  size_t ProjectedBytes(size_t recordBytes, bool key, size_t lastBytes) const;
  void Reserve(size_t endPos, bool key);
  void Write(const uint8_t* data, size_t n);
  size_t Decode(size_t pos, uint8_t* frame) const;

  size_t cap_;
  size_t frameSize_ = 0;
  size_t count_ = 0;
  std::vector<uint8_t> last_;                // the newest frame in full
  std::vector<std::vector<uint8_t>> chunks_; // each with kChunkBytes reserved
  size_t writePos_ = 0;
  std::vector<TKey> keys_;
  size_t sinceKeyBytes_ = 0; // stream bytes written since the last key frame
  size_t sinceKeyFrames_ = 0;
  bool full_ = false; // a frame was refused at the cap: refuse all until Clear, leaving no gap
  std::vector<uint8_t> scratch_; // the delta record being built
  size_t scratchStart_ = 0;      // where it starts in scratch_

  // The frame read last, so that reading frames in order decodes each record once.
  mutable std::vector<uint8_t> cur_;
  mutable size_t curIndex_ = kNone;
  mutable size_t curNext_ = 0; // position of the record after it
};

} // namespace tarvel
