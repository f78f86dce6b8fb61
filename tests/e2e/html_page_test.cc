// quirel --preview --html run by the built binary: one page on standard
// output, the article's markup shown as text, the directory left as it was.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

// Moves on one character after each match, so overlapping matches count too ("aa" stands twice in
// "aaa"), and being in the unnamed namespace it hides the harness's count, which skips overlaps
// and returns int.
std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(E2EHtmlPage, ThePageOfTheNewspaperTextEscapedNothingTouched) {
  Sandbox box;
  box.write("QUIREL.CFG", read_source_file("examples/QUIREL.CFG"));
  box.write("article.txt", read_source_file("examples/article.txt"));
  // The first line becomes the headline, so markup is tried there as well as in the body; the last
  // line adds a cursor move and a blink sequence.
  box.write("hostile.txt", "Markup <b>bold</b>\r\n<script>alert(1)</script> &amp; \"it's\"\r\n\x1B[1;1H\x1B[0;5mmoved\r\n");
  ASSERT_EQ(run_quirel(box.dir(), {"article.txt"}).status, 0);
  ASSERT_EQ(run_quirel(box.dir(), {"hostile.txt"}).status, 0);
  // Taken after both articles are posted and before the first preview, so the comparisons at the
  // end cover both preview runs.
  const std::string plain = box.read("NEWS.BBS"), colour = box.read("NEWS.CLR");
  const std::vector<std::string> names = box.names();

  Result page = run_quirel(box.dir(), {"--preview", "--html", "--title", "Board <news> & more"});
  EXPECT_EQ(page.status, 0) << page.err;
  EXPECT_EQ(page.err, "");
  EXPECT_TRUE(page.out.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n")) << page.out;
  EXPECT_TRUE(page.out.ends_with("</pre>\n</main>\n</body>\n</html>\n")) << page.out;
  EXPECT_NE(page.out.find("<title>Board &lt;news&gt; &amp; more</title>"), std::string::npos) << page.out;
  // The box in its colours: background 4, foreground 3; the headline 1, 7.
  EXPECT_NE(page.out.find("<span class=\"f3 b4\">══════╣</span><span class=\"f7 b1\"> Club meeting moved </span>"
                          "<span class=\"f3 b4\">╠" + repeat("═", 50) + "</span>\n"),
            std::string::npos)
      << page.out;
  // The article's own "&amp;" has its ampersand escaped again, to "&amp;amp;", so that a browser
  // shows the characters as they were written.
  EXPECT_NE(page.out.find("<span class=\"f5 b2\">&lt;script&gt;alert(1)&lt;/script&gt; &amp;amp; &quot;it&#39;s&quot;</span>"),
            std::string::npos)
      << page.out;
  // The cursor move shows as its glyphs, the blink sequence is dropped.
  EXPECT_NE(page.out.find("<span class=\"f5 b2\">←[1;1Hmoved</span>"), std::string::npos) << page.out;
  EXPECT_EQ(page.out.find('\x1B'), std::string::npos);
  // Unequal counts betray a stray bracket, but a whole tag let through would keep them equal,
  // hence the two searches for the article's own tags below.
  EXPECT_EQ(count(page.out, "<"), count(page.out, ">"));
  EXPECT_EQ(page.out.find("<script"), std::string::npos);
  EXPECT_EQ(page.out.find("<b>"), std::string::npos);
  EXPECT_NE(page.out.find("<span class=\"f7 b0\">►</span>\n</pre>"), std::string::npos) << page.out;

  // Run without --title, so this page also shows the default title.
  Result plain_page = run_quirel(box.dir(), {"--preview", "--html", "--plain"});
  EXPECT_EQ(plain_page.status, 0) << plain_page.err;
  EXPECT_NE(plain_page.out.find("<title>Newspaper</title>"), std::string::npos) << plain_page.out;
  EXPECT_NE(plain_page.out.find("\n══════╣ Club meeting moved ╠" + repeat("═", 50) + "\n"), std::string::npos)
      << plain_page.out;
  // No colours; only the anchor of each box.
  EXPECT_EQ(plain_page.out.find("<span class"), std::string::npos);
  // One anchor for each of the two articles posted above.
  EXPECT_EQ(count(plain_page.out, "<span id=\"news-"), 2u) << plain_page.out;

  // The names show that no file was added or left behind, the bytes that neither newspaper was
  // rewritten.
  EXPECT_EQ(box.names(), names);
  EXPECT_EQ(box.read("NEWS.BBS"), plain);
  EXPECT_EQ(box.read("NEWS.CLR"), colour);
}

// Only the configuration exists here. Without --plain the error names the colour newspaper,
// standard output stays empty rather than holding the start of a page, and neither newspaper is
// created.
TEST(E2EHtmlPage, MissingNewspaperGivesStatusOneAndNoPage) {
  Sandbox box;
  box.write("QUIREL.CFG", read_source_file("examples/QUIREL.CFG"));
  Result page = run_quirel(box.dir(), {"--preview", "--html"});
  EXPECT_EQ(page.status, 1);
  EXPECT_EQ(page.out, "");
  EXPECT_NE(page.err.find("NEWS.CLR"), std::string::npos) << page.err;
  EXPECT_EQ(box.names(), std::vector<std::string>{"QUIREL.CFG"});
}

}  // namespace
}  // namespace quirel::e2e
