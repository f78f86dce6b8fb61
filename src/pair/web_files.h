// The newspaper written for the board's web site: the page and the feed
// (or the preview's text) put at a path the sysop names, replaced safely as
// the newspapers are, by quirel --preview --output and by a run's --page and
// --feed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "config/news_config.h"
#include "io/text_reader.h"
#include "newspaper/preview_conversion.h"
#include "platform/env.h"

namespace quirel {

// A way to show a newspaper: the conversion of its bytes and what comes
// before and after them.
struct Rendering {
  std::unique_ptr<ByteConversion> conversion;
  std::string head;
  std::string tail;
};

// The web page of html_page.h, titled `title` (the default when empty).
Rendering page_rendering(PreviewConversion::Newspaper newspaper, std::string_view title);
// The Atom feed of atom_feed.h, the UTC offsets from `env`.
Rendering feed_rendering(std::string_view title, std::string_view site, Env* env);
// The preview's text, as into a pipe.
Rendering text_rendering(PreviewConversion::Newspaper newspaper);

// ok when `output` may be written: it is not one of the newspapers of
// `config` (under any name), nor QUIREL.CFG or a name QUIREL keeps for its
// own files, and nothing or a plain file that can be read is there (not a
// device, a folder or a pipe). Otherwise failed, with the path and why.
Status check_web_file(Env* env, const NewsConfig& config, const std::string& output);

// Reads the newspaper at `newspaper` through `rendering` into a new file put
// at `output` by replace_file. The reason of a failure names the file.
Status write_web_file(Env* env, const std::string& newspaper, Rendering* rendering, const std::string& output);

}  // namespace quirel
