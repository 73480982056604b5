#pragma once
// What a pupil's workbench tells the classroom server about its progress, in the block format of
// printing: one command block per message, answered by "Ok". The command text is a head line
// ("PupilStatus", "PupilMonitor", "PupilProgram") followed by "key=value" lines; a value keeps
// its backslashes and line breaks as "\\" and "\n". A key may repeat (accepted tasks and what
// the server checks them with).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/Utf8.h" // CutUtf8, which the protocol's users cut fields with

namespace tarvel {

inline const std::string PupilStatusCommand = "PupilStatus";
inline const std::string PupilMonitorCommand = "PupilMonitor";
inline const std::string PupilProgramCommand = "PupilProgram";

// Bounds of what is sent and of what a server takes.
constexpr size_t MaxPupilProgram = 64 * 1024;    // program text, bytes
constexpr size_t MaxPupilMonitorPng = 96 * 1024; // monitor picture, bytes before base64
constexpr size_t MaxPupilShortField = 256;       // host, login, address, session, state
constexpr size_t MaxPupilTextField = 1024;       // task text, reason, message
constexpr size_t MaxPupilAccepted = 20;          // accepted tasks repeated in every status
// The longest command block payload a message can make (program escaped, fields, head).
constexpr uint32_t MaxPupilCommandLength = 256 * 1024;

struct TPupilMessage {
  std::string Head; // one of the three commands
  std::vector<std::pair<std::string, std::string>> Fields;

  void Add(const std::string& key, std::string value) {
    Fields.emplace_back(key, std::move(value));
  }
  // The first value of Key, or empty.
  std::string Get(std::string_view key) const;
  std::vector<std::string> All(std::string_view key) const;
};

// The command text (without the version prefix).
std::string EncodePupilMessage(const TPupilMessage& message);
// False when Command is not a pupil message at all; true otherwise, with Error set (Russian)
// when it is one but broken or past the bounds.
bool DecodePupilMessage(std::string_view command, TPupilMessage& message, std::string& error);

// One accepted task as a status carries it: "number;kind;seconds ago;text".
struct TAcceptedTask {
  int32_t Number = 0;
  int32_t Kind = 0;
  int64_t AgeSeconds = 0;
  std::string Text;
};
std::string EncodeAcceptedTask(const TAcceptedTask& task);
bool DecodeAcceptedTask(std::string_view text, TAcceptedTask& task);

// What the server runs again to confirm an accepted task: "number\nSPEC\nprogram", or
// "number\nSPEC" when the program was longer than a message may carry. A workbench of an older
// version sends none.
struct TAcceptedCheck {
  int32_t Number = 0;
  std::string Spec;
  std::string Program;
  bool TooLong = false;
};
inline const std::string AcceptedCheckKey = "accepted-check";
std::string EncodeAcceptedCheck(const TAcceptedCheck& check);
bool DecodeAcceptedCheck(std::string_view text, TAcceptedCheck& check);

std::string Base64Encode(std::string_view bytes);
bool Base64Decode(std::string_view text, std::string& bytes);

} // namespace tarvel
