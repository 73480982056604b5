#pragma once
#include <string>

namespace tarvel {

// Most operations answer "Ok" or the Russian message to show the user.
using Status = std::string;

inline const std::string kOk = "Ok";

inline bool IsOk(const Status& s) { return s.size() == 2 && s[0] == 'O' && s[1] == 'k'; }

} // namespace tarvel
