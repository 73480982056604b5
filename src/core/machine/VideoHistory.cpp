#include "machine/VideoHistory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

namespace tarvel {

const std::string TVideoHistory::kFullMessage =
    "Недостаточно памяти для истории видеопамяти: программа выводит на экран слишком много";

namespace {

const std::string kSizeMessage = "Размер кадра видеопамяти изменился во время записи истории";

// A key frame is forced once the deltas since the last one add up to this many frames' worth of
// bytes, or after this many frames: it bounds what a random access has to decode.
constexpr size_t kKeyBudgetFrames = 8;
constexpr size_t kKeyBudgetSlack = 64;
constexpr size_t kMaxFramesPerKey = 1024;

constexpr size_t kMaxVarintBytes = 10;

// Record headers: (number of changed bytes << 1) for a delta, kWholeFrame for a whole frame.
constexpr size_t kWholeFrame = 1;

uint8_t* PutVarint(uint8_t* w, size_t v) {
  while (v >= 0x80) {
    *w++ = static_cast<uint8_t>(v | 0x80);
    v >>= 7;
  }
  *w++ = static_cast<uint8_t>(v);
  return w;
}

size_t VarintBytes(size_t v) {
  size_t n = 1;
  for (; v >= 0x80; v >>= 7) ++n;
  return n;
}

uint64_t Word(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

bool BlockEqual(const uint8_t* a, const uint8_t* b) {
  uint64_t x[4], y[4];
  std::memcpy(x, a, 32);
  std::memcpy(y, b, 32);
  return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
}

// Vector capacity after one more element, grown by us so the cap test knows it in advance.
size_t GrownCapacity(size_t size, size_t capacity) {
  return size < capacity ? capacity : std::max<size_t>(16, capacity * 2);
}

} // namespace

TVideoHistory::TVideoHistory(size_t capBytes) : cap_(capBytes) {}

size_t TVideoHistory::Count() const { return count_; }
size_t TVideoHistory::FrameSize() const { return frameSize_; }

size_t TVideoHistory::BytesUsed() const {
  return chunks_.size() * kChunkBytes + chunks_.capacity() * sizeof(chunks_[0]) +
         keys_.capacity() * sizeof(TKey) + last_.capacity();
}

void TVideoHistory::Clear() {
  // Swapping with empty vectors hands the memory back; clear() alone would keep it.
  std::vector<std::vector<uint8_t>>().swap(chunks_);
  std::vector<TKey>().swap(keys_);
  std::vector<uint8_t>().swap(last_);
  std::vector<uint8_t>().swap(scratch_);
  std::vector<uint8_t>().swap(cur_);
  frameSize_ = count_ = writePos_ = 0;
  sinceKeyBytes_ = sinceKeyFrames_ = 0;
  full_ = false;
  curIndex_ = kNone;
  curNext_ = 0;
}

// Builds the delta record of Frame against last_ in scratch_. Returns its size, or 0 when it would
// be larger than a whole-frame record.
size_t TVideoHistory::EncodeDelta(const uint8_t* frame) {
  const size_t limit = frameSize_ + 1; // a whole-frame record: header byte and the frame
  if (scratch_.size() < kMaxVarintBytes + limit + 2 * kMaxVarintBytes)
    scratch_.resize(kMaxVarintBytes + limit + 2 * kMaxVarintBytes);
  uint8_t* const body = scratch_.data() + kMaxVarintBytes;
  uint8_t* w = body;
  const uint8_t* old = last_.data();
  size_t changed = 0;
  size_t next = 0; // offset after the previous changed byte
  auto put = [&](size_t at) {
    w = PutVarint(w, at - next);
    *w++ = frame[at];
    next = at + 1;
    ++changed;
    return static_cast<size_t>(w - body) <= limit;
  };
  // Most of a frame is unchanged: skip equal 32-byte blocks and words; in a word that differs,
  // visit only the bytes that differ.
  const size_t words = frameSize_ & ~size_t{7};
  size_t i = 0;
  while (i < words) {
    if (i + 32 <= words && BlockEqual(frame + i, old + i)) {
      i += 32;
      continue;
    }
    for (uint64_t diff = Word(frame + i) ^ Word(old + i); diff != 0;) {
      const unsigned byte = std::endian::native == std::endian::little ? std::countr_zero(diff) / 8
                                                                       : std::countl_zero(diff) / 8;
      if (!put(i + byte)) return 0;
      const unsigned shift = std::endian::native == std::endian::little ? byte * 8 : 56 - byte * 8;
      diff &= ~(uint64_t{0xFF} << shift);
    }
    i += 8;
  }
  for (; i < frameSize_; ++i)
    if (frame[i] != old[i] && !put(i)) return 0;
  const size_t header = changed << 1;
  scratchStart_ = kMaxVarintBytes - VarintBytes(header);
  PutVarint(scratch_.data() + scratchStart_, header);
  const size_t size = static_cast<size_t>(w - scratch_.data()) - scratchStart_;
  return size <= limit ? size : 0;
}

bool TVideoHistory::KeyDue(size_t deltaBytes) const {
  return sinceKeyFrames_ >= kMaxFramesPerKey ||
         sinceKeyBytes_ + deltaBytes > kKeyBudgetFrames * frameSize_ + kKeyBudgetSlack;
}

size_t TVideoHistory::ProjectedBytes(size_t recordBytes, bool key, size_t lastBytes) const {
  const size_t chunks =
      std::max(chunks_.size(), (writePos_ + recordBytes + kChunkBytes - 1) >> kChunkBits);
  size_t chunkSlots = chunks_.capacity();
  while (chunkSlots < chunks) chunkSlots = GrownCapacity(chunkSlots, chunkSlots);
  const size_t keySlots = key ? GrownCapacity(keys_.size(), keys_.capacity()) : keys_.capacity();
  return chunks * kChunkBytes + chunkSlots * sizeof(chunks_[0]) + keySlots * sizeof(TKey) +
         lastBytes;
}

// Allocates everything the next record needs, so that writing it cannot fail half-way.
void TVideoHistory::Reserve(size_t endPos, bool key) {
  if (key && keys_.size() == keys_.capacity())
    keys_.reserve(GrownCapacity(keys_.size(), keys_.capacity()));
  // A copied history's chunks hold only their contents.
  if (!chunks_.empty() && chunks_.back().capacity() < kChunkBytes)
    chunks_.back().reserve(kChunkBytes);
  while (chunks_.size() * kChunkBytes < endPos) {
    if (chunks_.size() == chunks_.capacity())
      chunks_.reserve(GrownCapacity(chunks_.size(), chunks_.capacity()));
    std::vector<uint8_t> chunk;
    chunk.reserve(kChunkBytes); // reserved, not resized: Write fills it, nothing zeroes it first
    chunks_.push_back(std::move(chunk));
  }
}

void TVideoHistory::Write(const uint8_t* data, size_t n) {
  while (n > 0) {
    const size_t at = writePos_ & (kChunkBytes - 1);
    const size_t part = std::min(n, kChunkBytes - at);
    auto& chunk = chunks_[writePos_ >> kChunkBits];
    chunk.insert(chunk.end(), data, data + part); // within the reserved capacity: no reallocation
    data += part;
    n -= part;
    writePos_ += part;
  }
}

Status TVideoHistory::Add(const uint8_t* frame, size_t frameSize) {
  if (full_) return kFullMessage;
  if (count_ > 0 && frameSize != frameSize_) return kSizeMessage;
  try {
    size_t deltaBytes = 0;
    if (count_ > 0) {
      deltaBytes = EncodeDelta(frame);
      if (deltaBytes > 0 && KeyDue(deltaBytes)) deltaBytes = 0;
    }
    const bool key = deltaBytes == 0;
    const size_t recordBytes = key ? 1 + frameSize : deltaBytes;
    const size_t lastBytes = count_ > 0 ? last_.capacity() : frameSize;
    if (ProjectedBytes(recordBytes, key, lastBytes) > cap_) {
      full_ = true;
      return kFullMessage;
    }

    if (count_ == 0) {
      last_.resize(frameSize);
      frameSize_ = frameSize;
    }
    Reserve(writePos_ + recordBytes, key);

    if (key) {
      keys_.push_back({count_, writePos_});
      const uint8_t header = kWholeFrame;
      Write(&header, 1);
      Write(frame, frameSize);
      sinceKeyBytes_ = sinceKeyFrames_ = 0;
    } else {
      Write(scratch_.data() + scratchStart_, deltaBytes);
      sinceKeyBytes_ += deltaBytes;
      ++sinceKeyFrames_;
    }
    if (frameSize > 0) std::memcpy(last_.data(), frame, frameSize);
    ++count_;
    return kOk;
  } catch (const std::bad_alloc& e) {
    return e.what();
  }
}

// Applies the record at Pos to Frame (which holds the previous frame); returns the next position.
size_t TVideoHistory::Decode(size_t pos, uint8_t* frame) const {
  auto byte = [&] {
    const uint8_t b = chunks_[pos >> kChunkBits][pos & (kChunkBytes - 1)];
    ++pos;
    return b;
  };
  auto varint = [&] {
    size_t v = 0;
    for (unsigned shift = 0;; shift += 7) {
      const uint8_t b = byte();
      v |= size_t{b & 0x7Fu} << shift;
      if (b < 0x80) return v;
    }
  };
  const size_t header = varint();
  if (header == kWholeFrame) {
    for (size_t done = 0; done < frameSize_;) {
      const size_t at = pos & (kChunkBytes - 1);
      const size_t part = std::min(frameSize_ - done, kChunkBytes - at);
      std::memcpy(frame + done, chunks_[pos >> kChunkBits].data() + at, part);
      done += part;
      pos += part;
    }
    return pos;
  }
  size_t next = 0;
  for (size_t n = header >> 1; n > 0; --n) {
    next += varint();
    frame[next++] = byte();
  }
  return pos;
}

void TVideoHistory::FrameInto(size_t index, std::vector<uint8_t>& out) const {
  if (index >= count_) { // outside the history: nothing to show
    out.assign(frameSize_, 0);
    return;
  }
  out.resize(frameSize_);
  if (frameSize_ == 0) return;
  if (index + 1 == count_) {
    std::memcpy(out.data(), last_.data(), frameSize_);
    return;
  }
  // The key frame at or before Index; start there unless the cached frame lies between the two.
  const auto key = std::prev(std::upper_bound(keys_.begin(), keys_.end(), index,
                                              [](size_t i, const TKey& k) { return i < k.frame; }));
  if (curIndex_ == kNone || curIndex_ > index || curIndex_ < key->frame) {
    cur_.resize(frameSize_);
    curNext_ = Decode(key->pos, cur_.data());
    curIndex_ = key->frame;
  }
  for (; curIndex_ < index; ++curIndex_) curNext_ = Decode(curNext_, cur_.data());
  std::memcpy(out.data(), cur_.data(), frameSize_);
}

std::vector<uint8_t> TVideoHistory::Frame(size_t index) const {
  std::vector<uint8_t> out;
  FrameInto(index, out);
  return out;
}

} // namespace tarvel
