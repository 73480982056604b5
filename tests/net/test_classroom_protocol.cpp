/*
 * Tests the classroom protocol's framing and parsing. Command blocks carry a 4-byte little-endian
 * payload length before the payload. Paper-size replies turn into a width, a height and a status
 * text. A file-send command is split from its versioned payload and parsed back. A block reader
 * reassembles blocks fed in fragments and refuses lengths over its limit. Replies shown to the
 * user are cut to 300 characters without splitting a UTF-8 character.
 */
#include <gtest/gtest.h>

#include "ClassroomProtocol.h"

namespace tarvel {
namespace {

TEST(ClassroomProtocol, FirstPngCommandBlockBytes) {
  const std::string block =
      EncodeCommandBlock(SendFileCommandText("Для печати\\Файлы\\Printing1.png", 12345));
  // The payload is the version prefix "1.0;\;" and then the command. The path is in quotes, and
  // the byte count follows the closing quote with no separator.
  const std::string payload = "1.0;\\;Sending File \"Для печати\\Файлы\\Printing1.png\"12345";
  // Exactly four length bytes come before the payload, and nothing follows it.
  ASSERT_EQ(block.size(), 4 + payload.size());
  const uint32_t n = static_cast<uint32_t>(payload.size());
  EXPECT_EQ(static_cast<uint8_t>(block[0]), n & 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(block[1]), (n >> 8) & 0xFF);
  // This payload is far below 65536 bytes, so the two high bytes of the length must be zero.
  EXPECT_EQ(block[2], 0);
  EXPECT_EQ(block[3], 0);
  EXPECT_EQ(block.substr(4), payload);
  // Little-endian also above one byte.
  EXPECT_EQ(EncodeLength(0x01020304), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(DecodeLength("\x04\x03\x02\x01"), 0x01020304u);
}

TEST(ClassroomProtocol, PaperSizeReplies) {
  struct Case {
    std::string reply;
    std::string status;
    int32_t width, height;
  };
  // Every output starts as -7, so a case shows which outputs the parser wrote. A height error
  // still keeps the width it parsed. "-1;5" writes both values but reports a wrong size. A leading
  // space and a width beyond int32 are both refused.
  const Case cases[] = {
      {"2480;3508", "Ok", 2480, 3508},
      {"0;0", "Ok", 0, 0},
      {"2480,3508", "Ошибка в размерах бумаги принтера - не найдена \";\": 2480,3508", -7, -7},
      {"A4;3508", "Ошибка в ширине бумаги принетра: A4", -7, -7},
      {"2480;", "Ошибка в высоте бумаги принетра: ", 2480, -7},
      {"2480; 3508", "Ошибка в высоте бумаги принетра:  3508", 2480, -7},
      {"-1;5", "Неверный размер бумаги принтера на сервере Mentorix", -1, 5},
      {"99999999999;5", "Ошибка в ширине бумаги принетра: 99999999999", -7, -7},
      {"", "Ошибка в размерах бумаги принтера - не найдена \";\": ", -7, -7},
  };
  for (const Case& c : cases) {
    int32_t w = -7, h = -7;
    EXPECT_EQ(ParsePaperSizeReply(c.reply, w, h), c.status) << c.reply;
    EXPECT_EQ(w, c.width) << c.reply;
    EXPECT_EQ(h, c.height) << c.reply;
  }
}

TEST(ClassroomProtocol, ServerReadsFileCommand) {
  std::string command, path;
  uint64_t size = 0;
  // The path holds inner quotes and backslashes, yet it is parsed in full, and the number after
  // the final quote is the size. A "2.0" version prefix is refused.
  ASSERT_TRUE(SplitCommandPayload("1.0;\\;Sending File \"a\\b \"c\".png\"0", command));
  ASSERT_TRUE(ParseSendFileCommand(command, path, size));
  EXPECT_EQ(path, "a\\b \"c\".png");
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(SplitCommandPayload("2.0;\\;GetPrinterPaperSize", command));
  // These are refused: no size, a size with a trailing letter, no opening quote, a single quote
  // only, and a misspelt keyword.
  for (const char* bad : {"Sending File \"x\"", "Sending File \"x\"12a", "Sending File x\"5",
                          "Sending File \"5", "Sending Files \"x\"5"})
    EXPECT_FALSE(ParseSendFileCommand(bad, path, size)) << bad;
}

TEST(ClassroomProtocol, BlockReaderJoinsPiecesAndRefusesHugeLengths) {
  // The reader accepts payloads of at most 16 bytes.
  TBlockReader reader(16);
  const std::string stream = EncodeBlock("Ok") + EncodeBlock("") + EncodeBlock("2480;3508");
  std::string payload;
  std::vector<std::string> got;
  // Feeding one byte at a time makes partial length headers and partial payloads wait across Feed
  // calls. The inner loop drains every block that is complete, including the empty one.
  for (char c : stream) { // one byte at a time
    reader.Feed(&c, 1);
    while (reader.Next(payload) == TBlockReader::bsBlock) got.push_back(payload);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"Ok", "", "2480;3508"}));
  // A header that announces 17 bytes is refused as soon as the four length bytes arrive, before
  // any payload comes, and the announced length is recorded.
  reader.Feed(EncodeLength(17).data(), 4);
  EXPECT_EQ(reader.Next(payload), TBlockReader::bsTooLong);
  EXPECT_EQ(reader.AnnouncedLength, 17u);
}

} // namespace
} // namespace tarvel

// This test sits outside the anonymous namespace, so the function is named with its namespace.
TEST(ClassroomProtocol, ShownReplyCutsLongTextsOnCharacterBoundaries) {
  std::string cyrillic;
  // "Ж" takes 2 bytes in UTF-8, so 301 letters are 602 bytes and the 600-byte prefix is exactly
  // 300 letters.
  for (int i = 0; i < 301; ++i) cyrillic += "Ж";
  const std::string three00 = cyrillic.substr(0, 600);
  EXPECT_EQ(tarvel::ShownReply(three00), three00); // exactly the limit stays whole
  EXPECT_EQ(tarvel::ShownReply(cyrillic), three00 + "…");
  // The limit counts characters, not bytes: a mebibyte of ASCII keeps 300 of them plus the
  // ellipsis.
  EXPECT_EQ(tarvel::ShownReply(std::string(1 << 20, 'x')), std::string(300, 'x') + "…");
  EXPECT_EQ(tarvel::ShownReply("Ok"), "Ok");
}
