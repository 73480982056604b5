/*
 * Builds and reads the classroom wire format: 4-byte length headers, blocks, the version-prefixed
 * command texts, the file command and the paper-size reply. TBlockReader keeps the bytes that Feed
 * receives and cuts whole blocks from the front of its buffer one Next call at a time, leaving any
 * partial block in place until more bytes arrive.
 */
#include "ClassroomProtocol.h"

#include "lib/ShortText.h"

#include <limits>

namespace tarvel {

std::string EncodeLength(uint32_t n) {
  std::string out(4, '\0');
  // Lowest byte first: 0x01020304 becomes the bytes 04 03 02 01.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return out;
}

uint32_t DecodeLength(const char* b) {
  uint32_t n = 0;
  // Reads b[3] first, so it ends up as the most significant byte, which mirrors EncodeLength.
  for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<uint8_t>(b[i]);
  return n;
}

std::string EncodeBlock(std::string_view payload) {
  return EncodeLength(static_cast<uint32_t>(payload.size())) + std::string(payload);
}

std::string EncodeCommandBlock(std::string_view command) {
  return EncodeBlock(ClassroomCommandPrefix + std::string(command));
}

std::string SendFileCommandText(std::string_view path, uint64_t size) {
  // Example: path "a.txt" and size 12 give Sending File "a.txt"12.
  return SendingFileCommand + '"' + std::string(path) + '"' + std::to_string(size);
}

bool SplitCommandPayload(std::string_view payload, std::string& command) {
  if (payload.substr(0, ClassroomCommandPrefix.size()) != ClassroomCommandPrefix) return false;
  command = payload.substr(ClassroomCommandPrefix.size());
  return true;
}

bool ParseSendFileCommand(std::string_view command, std::string& path, uint64_t& size) {
  if (command.substr(0, SendingFileCommand.size()) != SendingFileCommand) return false;
  std::string_view rest = command.substr(SendingFileCommand.size());
  // The last quote closes the path, so a path may itself contain quotes.
  const size_t close = rest.rfind('"');
  // close == 0 means the only quote is the opening one, so no path is closed.
  if (rest.empty() || rest[0] != '"' || close == 0 || close == std::string_view::npos) return false;
  std::string_view digits = rest.substr(close + 1);
  // At most 19 digits, so n stays below 10^19, within uint64_t.
  if (digits.empty() || digits.size() > 19) return false;
  uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  // Outputs are written only after every check passes.
  path = rest.substr(1, close - 1);
  size = n;
  return true;
}

std::string PaperSizeReply(int32_t width, int32_t height) {
  return std::to_string(width) + ";" + std::to_string(height);
}

bool ParseWholeInt32(std::string_view text, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    i = 1;
  }
  // A lone sign or an empty text is refused.
  if (i == text.size()) return false;
  int64_t n = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
    // The bound of INT32_MAX + 1 lets "-2147483648" through while the int64_t never overflows,
    // however many digits follow.
    if (n > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
  }
  if (negative) n = -n;
  // Here the positive 2147483648 that the bound let through is refused.
  if (n > std::numeric_limits<int32_t>::max() || n < std::numeric_limits<int32_t>::min())
    return false;
  value = static_cast<int32_t>(n);
  return true;
}

std::string ShownReply(std::string_view reply) { return Shortened(reply, MaxShownReplyChars); }

Status ParsePaperSizeReply(const std::string& reply, int32_t& width, int32_t& height) {
  const size_t p = reply.find(';');
  if (p == std::string::npos)
    return "Ошибка в размерах бумаги принтера - не найдена \";\": " + ShownReply(reply);
  const std::string w = reply.substr(0, p);
  if (!ParseWholeInt32(w, width)) return "Ошибка в ширине бумаги принетра: " + ShownReply(w);
  const std::string h = reply.substr(p + 1);
  if (!ParseWholeInt32(h, height)) return "Ошибка в высоте бумаги принетра: " + ShownReply(h);
  // Signed parsing accepts negatives, so negative sizes are refused separately.
  if (width < 0 || height < 0) return "Неверный размер бумаги принтера на сервере Mentorix";
  return kOk;
}

TBlockReader::TState TBlockReader::Next(std::string& payload) {
  if (buffer_.size() < BlockHeaderSize) return bsNeedMore;
  const uint32_t n = DecodeLength(buffer_.data());
  // The limit is checked from the header alone, before the payload arrives. The buffer is left
  // untouched and the announced length is kept for the message.
  if (n > maxLength_) {
    AnnouncedLength = n;
    return bsTooLong;
  }
  // A partial payload keeps its header in the buffer, so the next call reads the same length
  // again.
  if (buffer_.size() - BlockHeaderSize < n) return bsNeedMore;
  payload.assign(buffer_, BlockHeaderSize, n);
  // Removes the header and the payload so that the buffer starts at the next block.
  buffer_.erase(0, BlockHeaderSize + n);
  return bsBlock;
}

std::string TBlockReader::TakeRest() {
  std::string rest;
  rest.swap(buffer_);
  return rest;
}

} // namespace tarvel
