#pragma once
// What a run used: an ordered list of named counters in four categories, and beside it the
// stack of open subroutine calls with which RET measures a subroutine's length.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvel {

constexpr int32_t CatCommand = 1;
constexpr int32_t CatNumber = 2;
constexpr int32_t CatLabel = 3;
constexpr int32_t CatSubroutineCall = 4;

// Indexed 1 ... 4; entry 0 is unused.
inline const std::array<std::string, 5> CatNames = {"", "команда", "число", "метка",
                                                    "вызов подпрограммы"};

struct TProperty {
  int32_t Category = 0;
  std::string Name;
  int64_t Value = 0; // wider than the design's 32 bits so long runs cannot overflow
  std::string Comments;
};

struct TSubroutine {
  int32_t StartLine = 0;
  int32_t StatisticsItemIndex = 0;
  int32_t LinesCount = 0;
};

class TStatistics {
public:
  void Clear();
  int32_t PropertyIndex(int32_t propCat, const std::string& propName) const;
  int64_t PropertyValue(int32_t propCat, const std::string& propName) const;
  int32_t CatPropertiesCount(int32_t propCat) const;
  int32_t IncProperty(int32_t propCat, const std::string& propName);
  // Counts the property at Index once more (an index IncProperty returned since the last Clear).
  void IncAt(int32_t index) { ++data_[static_cast<size_t>(index)].Value; }
  void SetValueAt(int32_t index, int64_t value) {
    if (index >= 0 && static_cast<size_t>(index) < data_.size())
      data_[static_cast<size_t>(index)].Value = value;
  }
  // The properties for counting in place; valid until a property is added or Clear.
  TProperty* PropertyData() { return data_.data(); }
  int32_t MinSubroutineLength() const;
  void SetComments(int32_t index, const std::string& comments);
  // Drops the properties added after the first Count (stepping back over the line that added
  // them); indexes handed out before may have moved, so the generation changes.
  void Truncate(size_t count);

  const std::vector<TProperty>& Data() const { return data_; }
  // Changes whenever properties may have moved (Clear).
  uint64_t Generation() const { return generation_; }

  // Subroutine registry.
  std::vector<TSubroutine> Subroutines;
  void ClearSubroutines() { Subroutines.clear(); }
  void AddSubroutine(int32_t statisticsId, int32_t startLine) {
    Subroutines.push_back({startLine, statisticsId, 0});
  }

private:
  static std::string Key(int32_t cat, const std::string& name);
  std::vector<TProperty> data_;
  std::unordered_map<std::string, int32_t> index_;
  uint64_t generation_ = 1;
};

} // namespace tarvel
