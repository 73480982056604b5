/*
 * Encodes and decodes the pupil messages of the print protocol: a head line (status, monitor or
 * program) followed by "key=value" lines whose values escape backslashes and line breaks so each
 * stays on one line. Decoding bounds the field count, the key length and each value's length by
 * its key. A broken message is reported through Error while the decoder still returns true, so
 * false means only that the command is no pupil message. Accepted tasks and their checks travel as
 * values in their own forms, and Base64 carries binary data inside a value.
 */
#include "PupilProtocol.h"

#include <array>

namespace tarvel {

namespace {

constexpr size_t MaxFields = 96; // a status: 20 accepted tasks, their checks, 20 more
constexpr char Alphabet64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A backslash is doubled, a line break becomes backslash-n, and a carriage return is dropped, so
// "a\r\nb" travels as "a\\nb" and comes back without the carriage return.
void Escape(std::string_view value, std::string& out) {
  for (char c : value) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c != '\r')
      out += c;
  }
}

// Only the two escapes Escape writes are accepted; a lone trailing backslash or any other escaped
// character fails the whole value rather than being guessed at.
bool Unescape(std::string_view value, std::string& out) {
  out.clear();
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      out += value[i];
      continue;
    }
    if (++i == value.size()) return false;
    if (value[i] == '\\')
      out += '\\';
    else if (value[i] == 'n')
      out += '\n';
    else
      return false;
  }
  return true;
}

// The longest value a key may carry (after unescaping).
size_t FieldLimit(std::string_view key) {
  if (key == "program") return MaxPupilProgram;
  // The Base64 length of MaxPupilMonitorPng bytes, rounded up to whole groups of four: 100 bytes
  // would give (102 / 3) * 4 = 136 characters.
  if (key == "png") return (MaxPupilMonitorPng + 2) / 3 * 4;
  if (key == "text" || key == "reason" || key == "message") return MaxPupilTextField;
  if (key == "accepted") return MaxPupilTextField + 64;
  if (key == AcceptedCheckKey) return MaxPupilProgram + MaxPupilShortField + 16;
  return MaxPupilShortField;
}

bool IsHead(std::string_view head) {
  return head == PupilStatusCommand || head == PupilMonitorCommand || head == PupilProgramCommand;
}

bool ParseInt64(std::string_view text, int64_t& value) {
  // Eighteen digits at most keep n * 10 + digit within int64_t; no sign is accepted, so any value
  // read is zero or more.
  if (text.empty() || text.size() > 18) return false;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  value = n;
  return true;
}

} // namespace

std::string TPupilMessage::Get(std::string_view key) const {
  for (const auto& [k, v] : Fields)
    if (k == key) return v;
  return {};
}

std::vector<std::string> TPupilMessage::All(std::string_view key) const {
  std::vector<std::string> values;
  for (const auto& [k, v] : Fields)
    if (k == key) values.push_back(v);
  return values;
}

std::string EncodePupilMessage(const TPupilMessage& message) {
  std::string out = message.Head;
  for (const auto& [key, value] : message.Fields) {
    out += '\n';
    out += key;
    out += '=';
    Escape(value, out);
  }
  return out;
}

bool DecodePupilMessage(std::string_view command, TPupilMessage& message, std::string& error) {
  const size_t firstBreak = command.find('\n');
  const std::string_view head = command.substr(0, firstBreak);
  if (!IsHead(head)) return false;
  message = {};
  message.Head = std::string(head);
  error.clear();
  // Without a line break the head is the whole command, pos starts at its end and the message has
  // no fields.
  size_t pos = firstBreak == std::string_view::npos ? command.size() : firstBreak + 1;
  while (pos < command.size()) {
    size_t end = command.find('\n', pos);
    if (end == std::string_view::npos) end = command.size();
    const std::string_view line = command.substr(pos, end - pos);
    pos = end + 1;
    const size_t eq = line.find('=');
    // A key must have 1 to 32 characters before the first '='; later '=' signs belong to the
    // value.
    if (eq == std::string_view::npos || eq == 0 || eq > 32) {
      error = "Неверная строка в сообщении ученика";
      // True with Error set: the head marked a pupil message, so the caller should refuse it
      // rather than try another protocol.
      return true;
    }
    if (message.Fields.size() >= MaxFields) {
      error = "Слишком много полей в сообщении ученика";
      return true;
    }
    std::string key(line.substr(0, eq)), value;
    if (!Unescape(line.substr(eq + 1), value)) {
      error = "Неверная строка в сообщении ученика";
      return true;
    }
    // The limit applies to the unescaped value, so a value of escapes may take up to twice the
    // limit on the wire.
    if (value.size() > FieldLimit(key)) {
      error = "Слишком длинное поле " + key + " в сообщении ученика";
      return true;
    }
    message.Fields.emplace_back(std::move(key), std::move(value));
  }
  // The fields stay decoded; only Error tells the caller that the accepted count is past
  // MaxPupilAccepted.
  if (message.All("accepted").size() > MaxPupilAccepted)
    error = "Слишком много решённых заданий в сообщении ученика";
  return true;
}

// Text comes last, so it may contain semicolons: "3;7;45;x;y" decodes to Number 3, Kind 7,
// AgeSeconds 45 and Text "x;y".
std::string EncodeAcceptedTask(const TAcceptedTask& task) {
  return std::to_string(task.Number) + ";" + std::to_string(task.Kind) + ";" +
         std::to_string(task.AgeSeconds) + ";" + task.Text;
}

bool DecodeAcceptedTask(std::string_view text, TAcceptedTask& task) {
  std::array<int64_t, 3> numbers{};
  for (int64_t& n : numbers) {
    const size_t semi = text.find(';');
    if (semi == std::string_view::npos || !ParseInt64(text.substr(0, semi), n)) return false;
    text.remove_prefix(semi + 1);
  }
  // ParseInt64 yields no negatives, so only the upper bound of the int32_t fields needs checking.
  if (numbers[0] > INT32_MAX || numbers[1] > INT32_MAX) return false;
  task.Number = static_cast<int32_t>(numbers[0]);
  task.Kind = static_cast<int32_t>(numbers[1]);
  task.AgeSeconds = numbers[2];
  task.Text = std::string(text);
  return true;
}

std::string EncodeAcceptedCheck(const TAcceptedCheck& check) {
  std::string out = std::to_string(check.Number) + "\n" + check.Spec;
  // A too-long program is left out, and the decoder recognises this by the missing second line
  // break.
  if (!check.TooLong) out += "\n" + check.Program;
  return out;
}

bool DecodeAcceptedCheck(std::string_view text, TAcceptedCheck& check) {
  const size_t first = text.find('\n');
  int64_t number = 0;
  if (first == std::string_view::npos || !ParseInt64(text.substr(0, first), number) ||
      number > INT32_MAX)
    return false;
  text.remove_prefix(first + 1);
  const size_t second = text.find('\n');
  check.Number = static_cast<int32_t>(number);
  check.Spec = std::string(text.substr(0, second));
  check.TooLong = second == std::string_view::npos;
  check.Program = check.TooLong ? std::string() : std::string(text.substr(second + 1));
  // Check is filled in before the length test, so on false it still holds the decoded fields.
  return check.Spec.size() <= MaxPupilShortField && check.Program.size() <= MaxPupilProgram;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Each group of three bytes becomes four characters; "ab" gives n = 0x616200, indices 24, 22
    // and 8, then one pad: "YWI=".
    uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) n |= uint8_t(bytes[i + 2]);
    out += Alphabet64[(n >> 18) & 63];
    out += Alphabet64[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? Alphabet64[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? Alphabet64[n & 63] : '=';
  }
  return out;
}

bool Base64Decode(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (text.size() % 4 != 0) return false;
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding may only end the last group; a '=' anywhere else reads as -1 and fails.
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    if (pad == 1 && text[i + 2] == '=') return false; // "x=y=" is no padding
    uint32_t n = 0;
    for (int k = 0; k < 4 - pad; ++k) {
      const int v = value(text[i + size_t(k)]);
      if (v < 0) return false;
      n |= uint32_t(v) << (18 - 6 * k);
    }
    // For "YWI=" pad is 1, so the bytes 0x61 and 0x62 are appended and the third is skipped.
    bytes += char(n >> 16);
    if (pad < 2) bytes += char((n >> 8) & 0xFF);
    if (pad < 1) bytes += char(n & 0xFF);
  }
  return true;
}

} // namespace tarvel
