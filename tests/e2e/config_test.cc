// Slips in QUIREL.CFG that would cost articles, or fail only once files are
// open, are refused by the binary before it touches anything; a
// configuration saved by Notepad with a byte-order mark works.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

// The two texts differ only in the colour sequences. The refusal test compares both byte for byte
// afterwards, so even a rewrite with the same visible text would show.
const std::string old_plain = "-\xAF QUIREL Version 1.04\r\n\r\n\r\nold plain line\r\n";
const std::string old_colour = "-\xAF QUIREL Version 1.04\r\n\r\n\r\n\x1B[42m\x1B[35mold plain line\r\n";

// Puts the little-endian mark FF FE first and a zero byte after each character, so "N" becomes 4E
// 00. That is right for the plain ASCII these settings hold.
std::string utf16_le(const std::string& text) {
  std::string out = "\xFF\xFE";
  // The braces make a string of two characters; with parentheses, c would be taken as a count of
  // zero bytes.
  for (char c : text) out += std::string{c, '\0'};
  return out;
}

TEST(E2EConfig, SettingsThatCannotBeTakenAreRefusedWithNothingTouched) {
  struct Case {
    const char* name;
    std::string config;
    // What follows the fixed message on standard error; the whole line must match.
    std::string detail;
  };
  ConfigLines days_abc, days_l4, days_empty, no_plain;
  days_abc.keep_days = "abc";
  // Begins with the letter l, not the digit 1: a digit further on does not make it a number.
  days_l4.keep_days = "l4";
  days_empty.keep_days = "";
  no_plain.plain_path = "";
  const Case cases[] = {
      {"days abc", days_abc.text(), "QUIREL.CFG line 13: no number in \"abc\""},
      {"days l4", days_l4.text(), "QUIREL.CFG line 13: no number in \"l4\""},
      {"an empty days line", days_empty.text(), "QUIREL.CFG line 13: no number in \"\""},
      {"an empty plain path", no_plain.text(), "QUIREL.CFG line 1: no path of the plain newspaper"},
      {"no colour path", "NEWS.BBS\r\n", "QUIREL.CFG line 2: no path of the colour newspaper"},
      {"UTF-16, as PowerShell's Out-File writes it", utf16_le(ConfigLines().text()),
       "QUIREL.CFG is saved in UTF-16; save it as ANSI or UTF-8 (Notepad: Save As, Encoding; PowerShell: "
       "Out-File -Encoding ascii)"},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.write("QUIREL.CFG", c.config);
    box.write("NEWS.BBS", old_plain);
    box.write("NEWS.CLR", old_colour);
    box.write("article.txt", "Headline\r\nbody\r\n");
    // Taken once every input is written, so a temporary file or lock left by the refused run would
    // show as an extra name.
    const std::vector<std::string> names = box.names();
    Result r = run_quirel(box.dir(), {"article.txt"});
    EXPECT_EQ(r.status, 1) << "case: " << c.name;
    EXPECT_EQ(r.err, "Unable to Read QUIREL.CFG File: " + c.detail + "\n") << "case: " << c.name;
    // Shows that the refusal came before the run announced any work on its files.
    EXPECT_EQ(r.out.find("Preparing Files for Use"), std::string::npos) << "case: " << c.name;
    EXPECT_EQ(box.names(), names) << "case: " << c.name;
    EXPECT_EQ(box.read("NEWS.BBS"), old_plain) << "case: " << c.name;
    EXPECT_EQ(box.read("NEWS.CLR"), old_colour) << "case: " << c.name;
  }
}

TEST(E2EConfig, ByteOrderMarkIsDroppedAndANumberFollowedByTextIsTheDays) {
  Sandbox box;
  ConfigLines config;
  config.keep_days = "14 days";
  // The mark stands right before the plain newspaper's path; kept, it would become part of that
  // file's name, which the list of names below would reveal.
  box.write("QUIREL.CFG", "\xEF\xBB\xBF" + config.text());
  box.write("article.txt", "Headline\r\nbody\r\n");
  Result r = run_quirel(box.dir(), {"article.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(box.names(), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR", "QUIREL.CFG", "article.txt"}));
  // An article 14 days old stays, one of 15 goes.
  for (int age : {14, 15}) {
    // 14 has to come first: the run at 15 drops the article, leaving none to redate.
    redate_article(box, "NEWS.BBS", "NEWS.CLR", 0, days_ago(age));
    ASSERT_EQ(run_quirel(box.dir(), {}).status, 0);
    EXPECT_EQ(box.read("NEWS.BBS").find("body\r\n") != std::string::npos, age == 14) << "age " << age;
  }
}

}  // namespace
}  // namespace quirel::e2e
