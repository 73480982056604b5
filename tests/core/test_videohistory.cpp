// The compact video history must read back exactly what a plain list of full copies holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "TestFiles.h"
#include "lib/FileLock.h"
#include "lib/LogFile.h"
#include "machine/Machine.h"
#include "machine/VideoHistory.h"

using namespace tarvel;

namespace {

using TFrame = std::vector<uint8_t>;

// Changes Frame the ways a pupil's program does: a character (8 bytes, one row apart), a few
// scattered bytes, the whole screen, a cleared screen, or nothing at all.
void Mutate(TFrame& frame, std::mt19937& rng) {
  const size_t size = frame.size();
  if (size == 0) return;
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  switch (pick(10)) {
  case 0: break;
  case 1:
    for (auto& b : frame) b = static_cast<uint8_t>(rng());
    break;
  case 2: std::fill(frame.begin(), frame.end(), 0); break;
  case 3:
  case 4:
    for (size_t n = 1 + pick(5); n > 0; --n) frame[pick(size)] = static_cast<uint8_t>(rng());
    break;
  default:
    for (size_t at = pick(size), row = 0; row < 8 && at < size; ++row, at += 10)
      frame[at] = static_cast<uint8_t>(pick(4) == 0 ? 0 : rng());
  }
}

// Adds Count frames to the history and returns them, reading random frames of this batch back
// between the additions so that the read cache meets a growing history.
std::vector<TFrame> Record(TVideoHistory& history, size_t frameSize, size_t count,
                           std::mt19937& rng) {
  const size_t base = history.Count();
  std::vector<TFrame> reference;
  TFrame frame(frameSize, 0);
  for (size_t i = 0; i < count; ++i) {
    Mutate(frame, rng);
    EXPECT_EQ(history.Add(frame.data(), frame.size()), kOk);
    reference.push_back(frame);
    if (rng() % 16 == 0) {
      const size_t at = rng() % reference.size();
      EXPECT_EQ(history.Frame(base + at), reference[at]) << "while recording, frame " << base + at;
    }
  }
  return reference;
}

void ExpectSame(const TVideoHistory& history, const std::vector<TFrame>& reference,
                std::mt19937& rng) {
  ASSERT_EQ(history.Count(), reference.size());
  TFrame out;
  for (size_t i = 0; i < reference.size(); ++i) {
    history.FrameInto(i, out);
    ASSERT_EQ(out, reference[i]) << "forward, frame " << i;
  }
  for (size_t i = reference.size(); i-- > 0;) {
    history.FrameInto(i, out);
    ASSERT_EQ(out, reference[i]) << "backward, frame " << i;
  }
  for (int n = 0; n < 500 && !reference.empty(); ++n) {
    const size_t i = rng() % reference.size();
    ASSERT_EQ(history.Frame(i), reference[i]) << "random, frame " << i;
  }
}

} // namespace

// Sizes around the 8-byte compare step, the default screen, and one frame larger than a chunk.
TEST(VideoHistory, ReadsBackWhatWasRecorded) {
  const struct {
    size_t frameSize, count;
  } cases[] = {{0, 300}, {1, 300}, {7, 500}, {9, 500}, {720, 6000}, {70000, 40}};
  std::mt19937 rng(20240611);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "frame size " << c.frameSize);
    TVideoHistory history;
    const auto reference = Record(history, c.frameSize, c.count, rng);
    EXPECT_EQ(history.FrameSize(), c.frameSize);
    ExpectSame(history, reference, rng);
  }
}

TEST(VideoHistory, ClearStartsAnewWithAnotherFrameSize) {
  std::mt19937 rng(7);
  TVideoHistory history;
  Record(history, 720, 2000, rng);
  const size_t used = history.BytesUsed();

  history.Clear();
  EXPECT_EQ(history.Count(), 0u);
  EXPECT_LT(history.BytesUsed(), used);

  const auto reference = Record(history, 90, 500, rng);
  EXPECT_EQ(history.FrameSize(), 90u);
  ExpectSame(history, reference, rng);

  const TFrame other(720, 1);
  EXPECT_NE(history.Add(other.data(), other.size()), kOk) << "size change without Clear";
  EXPECT_EQ(history.Count(), 500u);
}

// The machine holds its history by value, so a copied machine gets a history of its own.
TEST(VideoHistory, CopyGrowsIndependently) {
  std::mt19937 rng(5);
  TVideoHistory original;
  auto reference = Record(original, 720, 700, rng);
  TVideoHistory copy = original;
  auto copyReference = reference;
  for (auto* h : {&original, &copy}) {
    auto& ref = h == &original ? reference : copyReference;
    const auto more = Record(*h, 720, 300, rng);
    ref.insert(ref.end(), more.begin(), more.end());
  }
  ExpectSame(original, reference, rng);
  ExpectSame(copy, copyReference, rng);
}

TEST(VideoHistory, RefusesPastTheCapAndKeepsWhatItHas) {
  std::mt19937 rng(11);
  constexpr size_t kCap = 512 * 1024;
  TVideoHistory history(kCap);

  // Whole-screen changes fill the cap quickly.
  std::vector<TFrame> reference;
  TFrame frame(720);
  Status status = kOk;
  while (IsOk(status)) {
    for (auto& b : frame) b = static_cast<uint8_t>(rng());
    status = history.Add(frame.data(), frame.size());
    if (IsOk(status)) reference.push_back(frame);
    ASSERT_LT(reference.size(), 10000u) << "the cap never applied";
  }
  EXPECT_EQ(status, TVideoHistory::kFullMessage);
  EXPECT_GT(reference.size(), 100u);
  EXPECT_LE(history.BytesUsed(), kCap);

  // A full history stores nothing more, not even a frame that changes nothing.
  EXPECT_EQ(history.Add(reference.back().data(), 720), TVideoHistory::kFullMessage);
  ExpectSame(history, reference, rng);

  history.Clear();
  EXPECT_EQ(history.Add(frame.data(), frame.size()), kOk);
  EXPECT_EQ(history.Frame(0), frame);
}

TEST(VideoHistory, CapBelowOneFrameRefusesTheFirst) {
  TVideoHistory history(1000);
  const TFrame frame(720, 5);
  EXPECT_EQ(history.Add(frame.data(), frame.size()), TVideoHistory::kFullMessage);
  EXPECT_EQ(history.Count(), 0u);
}

// Character output is what a printing loop records; it has to stay small.
TEST(VideoHistory, CharacterOutputTakesFewBytesPerFrame) {
  std::mt19937 rng(3);
  TVideoHistory history;
  TFrame frame(720, 0);
  constexpr size_t kFrames = 200000;
  for (size_t i = 0; i < kFrames; ++i) {
    const size_t cell = i % 90;
    const size_t top = cell / 10 * 80 + cell % 10;
    for (size_t row = 0; row < 7; ++row) frame[top + row * 10] = static_cast<uint8_t>(rng() | 1);
    ASSERT_EQ(history.Add(frame.data(), frame.size()), kOk);
  }
  EXPECT_LE(history.BytesUsed() / kFrames, 32u);
  EXPECT_EQ(history.Frame(kFrames - 2).size(), 720u);
}

// A long printing loop fills the history: the machine stops recording (noted once in the log)
// and the run goes on; what was recorded stays for the judgement, until memory is cleared.
TEST(VideoHistory, MachineStopsRecordingAtTheCapAndGoesOn) {
  const std::string dir = tarvel::testing::FreshTestDir();
  TFileLock lock;
  TLogger logger(dir + "/tarvel", lock);
  ASSERT_EQ(logger.InitLogFile(TLogSettings{1, 15, dir + "/t.log"}), "Ok");
  TMachine m;
  m.Logger = &logger;
  m.VideoHistory = TVideoHistory(512 * 1024);
  m.SaveVideoHistory = true;
  std::mt19937 rng(3);
  size_t recorded = 0;
  for (int i = 0; i < 2000; ++i) {
    for (size_t a = 0; a < m.VisibleVideoBytes(); ++a) m.TheMemory[a] = static_cast<uint8_t>(rng());
    ASSERT_EQ(m.AddVideoHistory(), kOk) << i;
    if (!m.VideoHistoryCut) recorded = m.VideoHistory.Count();
  }
  ASSERT_TRUE(m.VideoHistoryCut);
  EXPECT_GT(recorded, 10u);
  EXPECT_EQ(m.VideoHistory.Count(), recorded);
  EXPECT_EQ(m.WriteToMemoryB(0, 1, NoWriter), kOk); // a video write past the cap is no error either
  const std::string log = tarvel::testing::ReadFile(logger.LogFilePath);
  const std::string note = "Video history stopped at " + std::to_string(recorded) + " frames";
  EXPECT_NE(log.find(note), std::string::npos) << log;
  EXPECT_EQ(log.find(note), log.rfind("Video history stopped"));

  m.ClearMemory();
  EXPECT_FALSE(m.VideoHistoryCut);
  EXPECT_EQ(m.AddVideoHistory(), kOk);
  EXPECT_EQ(m.VideoHistory.Count(), 1u);
}
