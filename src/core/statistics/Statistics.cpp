/*
 * Keeps counters in data_ in the order they were first counted, with index_ mapping a key built
 * from category and name to each counter's position. Clear and Truncate change generation_, so
 * callers that hold indexes can tell when those indexes may have moved.
 */
#include "statistics/Statistics.h"

#include <algorithm>
#include <limits>

#include "lib/Strings.h"

namespace tarvel {

// The key is the four raw bytes of cat followed by the name, so the same name in two categories
// gives two keys and no separator is needed.
std::string TStatistics::Key(int32_t cat, const std::string& name) {
  std::string k;
  k.reserve(name.size() + 4);
  k.append(reinterpret_cast<const char*>(&cat), sizeof cat);
  k += name;
  return k;
}

void TStatistics::Clear() {
  data_.clear();
  index_.clear();
  ++generation_;
}

int32_t TStatistics::PropertyIndex(int32_t propCat, const std::string& propName) const {
  auto it = index_.find(Key(propCat, propName));
  return it == index_.end() ? -1 : it->second;
}

int64_t TStatistics::PropertyValue(int32_t propCat, const std::string& propName) const {
  int32_t i = PropertyIndex(propCat, propName);
  return i < 0 ? 0 : data_[static_cast<size_t>(i)].Value;
}

int32_t TStatistics::CatPropertiesCount(int32_t propCat) const {
  // Category 0 counts properties of every category.
  if (propCat == 0) return static_cast<int32_t>(data_.size());
  return static_cast<int32_t>(std::count_if(
      data_.begin(), data_.end(), [&](const TProperty& p) { return p.Category == propCat; }));
}

int32_t TStatistics::IncProperty(int32_t propCat, const std::string& propName) {
  // try_emplace stores the would-be index only for a new key, and the new property starts at 1;
  // otherwise the existing one is incremented.
  auto [it, inserted] =
      index_.try_emplace(Key(propCat, propName), static_cast<int32_t>(data_.size()));
  if (inserted)
    data_.push_back({propCat, propName, 1, ""});
  else
    ++data_[static_cast<size_t>(it->second)].Value;
  return it->second;
}

int32_t TStatistics::MinSubroutineLength() const {
  int32_t best = std::numeric_limits<int32_t>::max();
  for (const auto& p : data_) {
    if (p.Category != CatSubroutineCall) continue;
    int32_t len = 0;
    // Comments hold the length as text; an empty or unparsable comment counts as 0. With no
    // subroutine-call properties, the int32_t maximum is returned.
    if (!p.Comments.empty() && !StrToInt32(p.Comments, len)) len = 0;
    best = std::min(best, len);
  }
  return best;
}

void TStatistics::SetComments(int32_t index, const std::string& comments) {
  if (index >= 0 && static_cast<size_t>(index) < data_.size())
    data_[static_cast<size_t>(index)].Comments = comments;
}

void TStatistics::Truncate(size_t count) {
  if (count >= data_.size()) return;
  // Keys are erased while the dropped entries still exist, because Key needs their category and
  // name.
  for (size_t i = count; i < data_.size(); ++i) index_.erase(Key(data_[i].Category, data_[i].Name));
  data_.resize(count);
  ++generation_;
}

} // namespace tarvel
