// The pupil's progress messages: what goes in comes out, broken or oversized ones are named.
#include <gtest/gtest.h>

#include "PupilProtocol.h"

namespace tarvel {

// The round trip removes carriage returns, keeps a literal backslash before "n" and the empty
// lines, and keeps repeated keys in order with empty values. Get on a key that is absent returns
// an empty string.
TEST(PupilProtocol, RoundTripKeepsAwkwardValues) {
  TPupilMessage m;
  m.Head = PupilProgramCommand;
  m.Add("host", "pc-05");
  m.Add("program", "MOV A, 1\n; путь C:\\temp\\n\r\nx=y\n\n");
  m.Add("accepted", "1;2;3;a=b");
  m.Add("accepted", "");
  TPupilMessage back;
  std::string error;
  ASSERT_TRUE(DecodePupilMessage(EncodePupilMessage(m), back, error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(back.Head, PupilProgramCommand);
  EXPECT_EQ(back.Get("program"), "MOV A, 1\n; путь C:\\temp\\n\nx=y\n\n"); // CR dropped
  EXPECT_EQ(back.All("accepted"), (std::vector<std::string>{"1;2;3;a=b", ""}));
  EXPECT_EQ(back.Get("missing"), "");
}

// The head must be exactly the first line: "PupilStatusX" is not a pupil message, while a bare
// "PupilStatus" with no fields decodes with no error.
TEST(PupilProtocol, OtherCommandsAreNotPupilMessages) {
  TPupilMessage m;
  std::string error;
  EXPECT_FALSE(DecodePupilMessage("GetPrinterPaperSize", m, error));
  EXPECT_FALSE(DecodePupilMessage("PupilStatusX\na=1", m, error));
  EXPECT_TRUE(DecodePupilMessage("PupilStatus", m, error));
  EXPECT_EQ(error, "");
}

// Broken messages still decode as pupil messages, but the error names the fault. The faults are a
// line without "=", an empty key, an unknown escape, a trailing backslash, a field over its own
// limit, and too many accepted entries.
TEST(PupilProtocol, BrokenOrOversizedMessagesAreNamed) {
  const std::string longText(MaxPupilTextField + 1, 'x');
  std::string tooMany = "PupilStatus";
  // The loop adds MaxPupilAccepted + 1 entries, one over the limit.
  for (size_t i = 0; i <= MaxPupilAccepted; ++i) tooMany += "\naccepted=1;1;1;x";
  const struct {
    std::string command;
    std::string error;
  } cases[] = {
      {"PupilStatus\nno equals sign", "Неверная строка в сообщении ученика"},
      {"PupilStatus\n=value", "Неверная строка в сообщении ученика"},
      {"PupilStatus\nreason=bad\\escape", "Неверная строка в сообщении ученика"},
      {"PupilStatus\nreason=ends\\", "Неверная строка в сообщении ученика"},
      {"PupilStatus\nreason=" + longText, "Слишком длинное поле reason в сообщении ученика"},
      {"PupilStatus\nhost=" + std::string(MaxPupilShortField + 1, 'h'),
       "Слишком длинное поле host в сообщении ученика"},
      {"PupilProgram\nprogram=" + std::string(MaxPupilProgram + 1, 'p'),
       "Слишком длинное поле program в сообщении ученика"},
      {tooMany, "Слишком много решённых заданий в сообщении ученика"},
  };
  for (const auto& c : cases) {
    TPupilMessage m;
    std::string error;
    EXPECT_TRUE(DecodePupilMessage(c.command, m, error)) << c.command.substr(0, 40);
    EXPECT_EQ(error, c.error) << c.command.substr(0, 40);
  }
}

TEST(PupilProtocol, AcceptedTaskRoundTripAndRefusals) {
  // The text contains ";" yet survives, since it is the last field.
  TAcceptedTask t{14, 12, 75, "Вычислите: 255/91*(116/46);x"};
  TAcceptedTask back;
  ASSERT_TRUE(DecodeAcceptedTask(EncodeAcceptedTask(t), back));
  EXPECT_EQ(back.Number, 14);
  EXPECT_EQ(back.Kind, 12);
  EXPECT_EQ(back.AgeSeconds, 75);
  EXPECT_EQ(back.Text, t.Text);
  // Refused: empty input, a missing text field, a letter where a number belongs, a negative kind,
  // a number beyond int range, and an empty kind.
  for (const char* bad : {"", "1;2;3", "a;2;3;x", "1;-2;3;x", "99999999999;1;1;x", "1;;3;x"})
    EXPECT_FALSE(DecodeAcceptedTask(bad, back)) << bad;
}

// The check of an accepted task: a program with line breaks and ";" survives inside a status; a
// program too long to send is marked, not cut.
TEST(PupilProtocol, AcceptedCheckRoundTripAndRefusals) {
  // The spec and the program contain ";", line breaks and a literal backslash-n, all of which must
  // survive inside the status field.
  const TAcceptedCheck sent{7, "expr:152+30-(47+254)->B;subs=2", "MOV B, 152\n; x\\n\n"};
  TPupilMessage m;
  m.Head = PupilStatusCommand;
  m.Add(AcceptedCheckKey, EncodeAcceptedCheck(sent));
  // A check flagged as too long is sent with an empty program.
  m.Add(AcceptedCheckKey, EncodeAcceptedCheck({8, "letter:Ж", {}, true}));
  TPupilMessage got;
  std::string error;
  ASSERT_TRUE(DecodePupilMessage(EncodePupilMessage(m), got, error));
  ASSERT_EQ(error, "");
  TAcceptedCheck back;
  ASSERT_TRUE(DecodeAcceptedCheck(got.All(AcceptedCheckKey)[0], back));
  EXPECT_EQ(std::tie(back.Number, back.Spec, back.Program, back.TooLong),
            std::tie(sent.Number, sent.Spec, sent.Program, sent.TooLong));
  ASSERT_TRUE(DecodeAcceptedCheck(got.All(AcceptedCheckKey)[1], back));
  EXPECT_EQ(std::tie(back.Number, back.Spec, back.TooLong), std::tuple(8, "letter:Ж", true));
  // Refused: empty input, a non-numeric number, a negative number, an over-long spec, and a
  // program over MaxPupilProgram.
  for (const std::string& bad :
       std::vector<std::string>{"", "x\nletter:Ж\nMOV A, 1", "-1\nletter:Ж\n",
                                "1\n" + std::string(MaxPupilShortField + 1, 'x') + "\n",
                                "1\nletter:Ж\n" + std::string(MaxPupilProgram + 1, 'x')})
    EXPECT_FALSE(DecodeAcceptedCheck(bad, back)) << bad;
  // The encoded field is about twice MaxPupilProgram, so the message decoder itself reports the
  // accepted-check field as too long.
  m.Fields = {{AcceptedCheckKey, "1\nletter:Ж\n" + std::string(2 * MaxPupilProgram, 'x')}};
  ASSERT_TRUE(DecodePupilMessage(EncodePupilMessage(m), got, error));
  EXPECT_EQ(error, "Слишком длинное поле accepted-check в сообщении ученика");
}

TEST(PupilProtocol, Base64KnownValuesAndRefusals) {
  // One to three input bytes make four output characters. One leftover byte gets "==", two get
  // "=", and three get no padding.
  const std::pair<std::string, std::string> known[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xff\x10", 3), "AP8Q"}};
  for (const auto& [plain, coded] : known) {
    EXPECT_EQ(Base64Encode(plain), coded);
    std::string back;
    EXPECT_TRUE(Base64Decode(coded, back));
    EXPECT_EQ(back, plain);
  }
  std::string out;
  // Refused: short padding, three pad signs, data after padding, a character outside the alphabet,
  // and a second group after a padded one.
  for (const char* bad : {"Zg=", "Z===", "Zg=a", "Zm9v!A==", "Zg==Zg=="})
    EXPECT_FALSE(Base64Decode(bad, out)) << bad;
}

TEST(PupilProtocol, CutKeepsCharactersWhole) {
  EXPECT_EQ(CutUtf8("короткий", 100), "короткий");
  // Each Cyrillic letter is 2 bytes, so a 6-byte limit minus the 3-byte "…" leaves 3 bytes, room
  // for one letter.
  const std::string cut = CutUtf8("абвгд", 6); // 3 bytes of "…" leave room for one letter
  EXPECT_EQ(cut, "а…");
  // With false there is no ellipsis, and 5 bytes hold two whole letters, which are 4 bytes.
  EXPECT_EQ(CutUtf8("абвгд", 5, false), "аб");
  EXPECT_LE(CutUtf8(std::string(5000, 'x'), 1024).size(), 1024u);
  // Limits from 0 to 3 leave no room for the ellipsis, yet the result never exceeds the limit.
  for (size_t limit = 0; limit <= 3; ++limit)
    EXPECT_LE(CutUtf8("abcdef", limit).size(), limit) << limit; // no room for "…"
  EXPECT_EQ(CutUtf8("abcdef", 2), "ab");
}

} // namespace tarvel
