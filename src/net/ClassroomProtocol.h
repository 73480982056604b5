#pragma once
// The classroom print server's wire format, shared by the pupil's client and our servers.
// Every message is one block: a 4-byte little-endian payload length, then the UTF-8 payload.
// Commands carry the protocol version prefix; a file follows its command as one data block
// (4-byte little-endian size, then the bytes).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/Status.h"

namespace tarvel {

inline const std::string ClassroomProtocolVersion = "1.0";
// Version, ";", "\", ";" before every command text.
inline const std::string ClassroomCommandPrefix = ClassroomProtocolVersion + ";\\;";
inline const std::string GetPrinterPaperSizeCommand = "GetPrinterPaperSize";
inline const std::string SendingFileCommand = "Sending File ";
inline const std::string ClassroomReplyOk = "Ok";

constexpr size_t BlockHeaderSize = 4;
// A reply is a short text; a longer announcement is a broken or hostile peer, not a reply.
constexpr uint32_t MaxReplyLength = 1u << 20;

std::string EncodeLength(uint32_t n);
uint32_t DecodeLength(const char* fourBytes);
// Length prefix followed by the payload.
std::string EncodeBlock(std::string_view payload);
// The block of a command: the prefix is added here.
std::string EncodeCommandBlock(std::string_view command);

// "Sending File " + '"' + path + '"' + size in decimal, no blank before the size.
std::string SendFileCommandText(std::string_view path, uint64_t size);
// Strips the version prefix; false when the payload does not start with it.
bool SplitCommandPayload(std::string_view payload, std::string& command);
// Reads the path and size of a file command; false when it is not one or is malformed.
bool ParseSendFileCommand(std::string_view command, std::string& path, uint64_t& size);

// A server's text as the pupil is shown it: past MaxShownReplyChars characters it is cut and
// ends with "…", so that a long reply (up to MaxReplyLength) never floods a message window.
constexpr size_t MaxShownReplyChars = 300;
std::string ShownReply(std::string_view reply);

// The paper-size reply: width and height in pixels joined by ";".
std::string PaperSizeReply(int32_t width, int32_t height);
// Reads a paper-size reply; on failure the status names what is wrong (Width may already be set
// when only the height fails).
Status ParsePaperSizeReply(const std::string& reply, int32_t& width, int32_t& height);
// A whole text as a 32-bit signed decimal integer: optional sign, digits only, in range.
bool ParseWholeInt32(std::string_view text, int32_t& value);

// Collects blocks from a byte stream that arrives in arbitrary pieces.
class TBlockReader {
public:
  explicit TBlockReader(uint32_t maxLength) : maxLength_(maxLength) {}

  enum TState { bsNeedMore = 0, bsBlock = 1, bsTooLong = 2 };

  // Appends received bytes.
  void Feed(const char* data, size_t size) { buffer_.append(data, size); }
  // A complete block is taken into Payload (bsBlock); bsTooLong when the next block announces
  // more than the limit (its length is left in AnnouncedLength).
  TState Next(std::string& payload);
  // Bytes received but not yet taken as blocks.
  std::string TakeRest();
  size_t Buffered() const { return buffer_.size(); }
  uint32_t AnnouncedLength = 0;

private:
  uint32_t maxLength_;
  std::string buffer_;
};

} // namespace tarvel
