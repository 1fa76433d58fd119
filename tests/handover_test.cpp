/*
 * Checks the single-instance hand-over codec. encodeHandover writes the working directory and
 * arguments as NUL-separated UTF-8 with no terminator, and drops whole trailing arguments to stay
 * within a byte limit. decodeHandover reads that form or the legacy '|'-separated form, as chosen
 * by the frame kind. It rejects any other kind and payloads longer than kMaxHandoverBytes.
 * toValidUtf8 replaces invalid byte sequences and keeps NUL bytes.
 */
#include "single_instance/handover.h"

#include <gtest/gtest.h>

#include <string>

namespace sevaro::single_instance {
namespace {

using namespace std::string_literals;

TEST(Handover, RoundTrips) {
  // The cases include '|' inside an argument, which only the current form can carry, and empty
  // strings, which must survive as separate pieces.
  const Handover cases[] = {
      {"/home/ana", {"/usr/bin/sevaro"}},
      {"/home/ana", {"/usr/bin/sevaro", "--flag", "a b", "日本語", "x|y"}},
      {"/", {}},
      {"", {"", ""}},
      {"/tmp/目录", {"sevaro", "", "last"}},
  };
  for (const auto& handover : cases) {
    // For example, {"", {"", ""}} encodes as two NUL bytes, and {"/", {}} as just "/".
    EXPECT_EQ(decodeHandover(kHandoverKind, encodeHandover(handover)), handover)
        << handover.workingDirectory;
  }
}

TEST(Handover, CurrentFormIsNulSeparatedWithoutATerminator) {
  EXPECT_EQ(encodeHandover({"/w", {"prog", "a"}}), "/w\0prog\0a"s);
  // Without arguments, no separator follows the directory.
  EXPECT_EQ(encodeHandover({"/w", {}}), "/w");
}

TEST(Handover, Decodes) {
  struct Case {
    const char* name;
    std::uint32_t kind;
    std::string payload;
    std::optional<Handover> expected;
  } cases[] = {
      {"current", kHandoverKind, "/w\0prog\0--x"s, Handover{"/w", {"prog", "--x"}}},
      {"current, empty", kHandoverKind, "", Handover{"", {}}},
      {"current, empty pieces", kHandoverKind, "\0\0"s, Handover{"", {"", ""}}},
      {"current, trailing NUL", kHandoverKind, "/w\0prog\0"s, Handover{"/w", {"prog", ""}}},
      {"legacy", kLegacyHandoverKind, "/w|prog|--x", Handover{"/w", {"prog", "--x"}}},
      {"legacy ends at the first NUL", kLegacyHandoverKind, "/w|prog\0|ignored"s,
       Handover{"/w", {"prog"}}},
      {"legacy, empty", kLegacyHandoverKind, "", Handover{"", {}}},
      {"legacy, empty pieces", kLegacyHandoverKind, "||", Handover{"", {"", ""}}},
      {"another kind", 1544, "/w\0prog"s, std::nullopt},
      {"kind zero", 0, "", std::nullopt},
  };
  // With no terminator, a trailing NUL means one more, empty argument. Any kind other than the two
  // known ones gives nullopt, even kind 0 with an empty payload.
  for (const auto& c : cases) {
    EXPECT_EQ(decodeHandover(c.kind, c.payload), c.expected) << c.name;
  }
}

TEST(Handover, InvalidUtf8IsReplaced) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"valid", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8D\x9C", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8D\x9C"},
      {"lone continuation", "a\x80z", "a" + r + "z"},
      {"bad lead bytes", "\xC0\xC1\xF5\xFF", r + r + r + r},
      {"overlong", "\xE0\x80\xAF", r + r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"truncated, one replacement", "\xE4\xB8", r},
      {"truncated then ASCII", "\xF0\x9F\x8Dz", r + "z"},
      {"NUL kept", "a\0b"s, "a\0b"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toValidUtf8(c.bytes), c.text) << c.name;
  }
  // Decoding replaces invalid bytes in both the directory and the arguments; a sequence cut off at
  // the end of a piece becomes one replacement. Encoding cleans its input the same way.
  const auto decoded = decodeHandover(kHandoverKind, "/h\xFFme\0\xC3"s);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->workingDirectory, "/h" + r + "me");
  EXPECT_EQ(decoded->arguments, std::vector<std::string>{r});
  EXPECT_EQ(encodeHandover({"/\xFF", {"\xC3"}}), "/" + r + "\0"s + r);
}

TEST(Handover, Oversize) {
  // A payload of exactly kMaxHandoverBytes is accepted; one byte more is rejected for both kinds.
  const std::string big(kMaxHandoverBytes, 'a');
  EXPECT_TRUE(decodeHandover(kHandoverKind, big));
  EXPECT_FALSE(decodeHandover(kHandoverKind, big + "a"));
  EXPECT_FALSE(decodeHandover(kLegacyHandoverKind, big + "a"));

  // Arguments that do not fit are left off from the end; the rest stays whole.
  const Handover many{"/w", {"prog", std::string(60, 'x'), std::string(60, 'y')}};
  // "/w\0prog\0" is 8 bytes, and the 60 x's bring it to 68, within 80. Adding "\0" plus 60 y's
  // would make 129, so the y's go. With a limit of 10, "/w\0prog" (7 bytes) is all that fits. With
  // 2, only the directory is left.
  EXPECT_EQ(encodeHandover(many, 80), "/w\0prog\0"s + std::string(60, 'x'));
  EXPECT_EQ(encodeHandover(many, 10), "/w\0prog"s);
  EXPECT_EQ(encodeHandover(many, 2), "/w");
  const Handover huge{"/w", {"prog", std::string(kMaxHandoverBytes, 'z')}};
  // With the default limit, the huge argument alone is over it, so only that argument is dropped.
  EXPECT_EQ(encodeHandover(huge), "/w\0prog"s);
}

}  // namespace
}  // namespace sevaro::single_instance
