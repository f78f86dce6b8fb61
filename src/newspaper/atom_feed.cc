#include "newspaper/atom_feed.h"

#include "newspaper/html_page.h"

namespace quirel {
namespace {

// What no box can be older than.
constexpr std::string_view earliest_updated = "1980-01-01T00:00:00Z";

// A line that is no box line is held only this long; the rest of it goes
// into the content as it comes.
constexpr std::size_t longest_held_line = 1024;

// The end mark as the preview shows it, on the newspaper's last line.
constexpr std::string_view end_mark_glyph = "\u25BA";

std::string digits(int n, int width) {
  std::string text = std::to_string(n < 0 ? -n : n);
  while (static_cast<int>(text.size()) < width) text.insert(text.begin(), '0');
  return text;
}

std::string date_time(const LocalTime& t, int offset_minutes) {
  const int offset = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  return digits(t.year, 4) + "-" + digits(t.month, 2) + "-" + digits(t.day, 2) + "T" + digits(t.hour, 2) + ":" +
         digits(t.minute, 2) + ":00" + (offset_minutes < 0 ? "-" : "+") + digits(offset / 60, 2) + ":" +
         digits(offset % 60, 2);
}

// The address of the page, without a fragment of its own.
std::string page_address(std::string_view site) { return std::string(site.substr(0, site.find('#'))); }

}  // namespace

AtomConversion::AtomConversion(std::string_view title, std::string_view site, UtcOffset offset)
    : title_(title.empty() ? default_page_title : title),
      site_(page_address(site)),
      offset_(std::move(offset)),
      preview_(PreviewConversion::Newspaper::plain, false) {}

void AtomConversion::write_head(const std::string& updated, std::string* out) {
  const std::string title = escaped_text(title_);
  const std::string id = name_urn("feed\n" + (site_.empty() ? title_ : site_));
  out->append("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
              "<title>" + title + "</title>\n"
              "<id>" + id + "</id>\n"
              "<updated>" + updated + "</updated>\n"
              "<author><name>" + title + "</name></author>\n");
  if (!site_.empty()) out->append("<link rel=\"alternate\" type=\"text/html\" href=\"" + escaped_text(site_) + "\"/>\n");
  out->append("<generator version=\"" QUIREL_VERSION "\">QUIREL</generator>\n");
  head_written_ = true;
}

void AtomConversion::open_entry(const ArticleHead& head, std::string* out) {
  close_entry(out);
  if (head.stamp)
    updated_ = date_time(*head.stamp, offset_(*head.stamp));
  else if (updated_.empty())
    updated_ = earliest_updated;
  if (!head_written_) write_head(updated_, out);
  const ArticleNames::Names names = names_.next(head);
  out->append("<entry>\n"
              "<title>" + escaped_text(head.headline) + "</title>\n"
              "<id>" + names.urn + "</id>\n"
              "<updated>" + updated_ + "</updated>\n");
  if (!site_.empty())
    out->append("<link rel=\"alternate\" type=\"text/html\" href=\"" + escaped_text(site_ + "#" + names.anchor) +
                "\"/>\n");
  out->append("<content type=\"text\">");
  in_entry_ = true;
  content_started_ = false;
  line_ends_owed_ = 0;
}

void AtomConversion::close_entry(std::string* out) {
  if (!in_entry_) return;
  out->append("</content>\n</entry>\n");
  in_entry_ = false;
}

// Text of the current entry's content; before the first box (the title
// block) there is none.
void AtomConversion::body(std::string_view text, std::string* out) {
  if (!in_entry_ || text.empty()) return;
  if (content_started_) out->append(static_cast<std::size_t>(line_ends_owed_), '\n');
  line_ends_owed_ = 0;
  content_started_ = true;
  out->append(escaped_text(text));
}

void AtomConversion::body_line_end() {
  if (in_entry_ && content_started_) ++line_ends_owed_;
}

// A whole line of the newspaper. A box top is held until the line after it
// shows whether it begins an article; its bottom line is left out.
void AtomConversion::line(std::string_view text, std::string* out) {
  if (mark_held_) {
    mark_held_ = false;
    body(end_mark_glyph, out);
    body_line_end();
  }
  if (top_held_) {
    top_held_ = false;
    if (std::optional<ArticleHead> head = read_article_head(top_, text)) {
      open_entry(*head, out);
      bottom_next_ = true;
      return;
    }
    body(top_, out);
    body_line_end();
  }
  if (bottom_next_) {
    bottom_next_ = false;
    if (text.starts_with("      \u255A")) return;  // six blanks, ╚
  }
  if (begins_box_top(text)) {
    top_held_ = true;
    top_.assign(text);
    return;
  }
  // The last article's body ends in empty lines, so a line that is only ►
  // and the last of all is the end mark.
  if (text == end_mark_glyph) {
    mark_held_ = true;
    return;
  }
  body(text, out);
  body_line_end();
}

void AtomConversion::take(std::string_view shown, std::string* out) {
  for (char c : shown) {
    if (c != '\n') {
      line_.push_back(c);
      continue;
    }
    if (line_flushed_) {
      body(line_, out);
      body_line_end();
    } else {
      line(line_, out);
    }
    line_.clear();
    line_flushed_ = false;
  }
  // The preview gives whole characters, so a long line can be cut here.
  if (line_.size() > longest_held_line) {
    if (!line_flushed_ && mark_held_) {
      mark_held_ = false;
      body(end_mark_glyph, out);
      body_line_end();
    }
    if (!line_flushed_ && top_held_) {
      top_held_ = false;
      body(top_, out);
      body_line_end();
    }
    body(line_, out);
    line_.clear();
    line_flushed_ = true;
  }
}

void AtomConversion::convert(std::string_view bytes, std::string* out) {
  shown_.clear();
  preview_.convert(bytes, &shown_);
  take(shown_, out);
}

void AtomConversion::finish(std::string* out) {
  shown_.clear();
  preview_.finish(&shown_);
  take(shown_, out);
  if (top_held_) {
    top_held_ = false;
    body(top_, out);
  }
  if (!line_.empty()) body(line_, out);
  line_.clear();
  close_entry(out);
  if (!head_written_) write_head(std::string(earliest_updated), out);
  out->append("</feed>\n");
}

}  // namespace quirel
