#include "newspaper/recolour.h"

#include "newspaper/layout.h"

namespace quirel {
namespace {

// The bytes of the colour pair QUIREL writes first on a line (ESC "[4" digit
// "m" ESC "[3" digit "m"), or 0 when the line does not begin with one.
std::size_t own_colours(std::string_view line) {
  auto digit = [&line](std::size_t at) { return line[at] >= '0' && line[at] <= '9'; };
  if (line.size() < 10 || line.substr(0, 3) != "\x1B[4" || !digit(3) || line.substr(4, 4) != "m\x1B[3" || !digit(8) ||
      line[9] != 'm')
    return 0;
  return 10;
}

}  // namespace

std::optional<std::string> recoloured_line(const LinePair& pair, std::string_view colour_line,
                                           const NewsConfig& config) {
  const NewspaperLine& plain = pair.plain;
  const NewspaperLine& colour = pair.colour;
  // An article's line of sequences alone is text in the plain newspaper.
  const bool body = plain.kind == LineKind::body && (colour.kind == LineKind::body || colour.kind == LineKind::empty);
  if (plain.kind != colour.kind && !body) return std::nullopt;
  const std::string box = layout::colour_prefix(config.box);
  const std::string text(colour.text);
  switch (body ? LineKind::body : colour.kind) {
    case LineKind::box_top: {
      // The stamps begin two blanks before "Date: ".
      const std::size_t stamps = text.find(layout::date_marker) - 2;
      return box + text.substr(0, stamps) + layout::colour_prefix(config.date_line) + text.substr(stamps);
    }
    case LineKind::headline: {
      // Six rules and "╣", " headline ", then "╠" and its rules.
      const std::size_t lead = layout::middle_lead_rules + 1;
      const std::size_t tail = lead + colour.headline.size() + 2;
      return box + text.substr(0, lead) + layout::colour_prefix(config.headline) + text.substr(lead, tail - lead) +
             box + text.substr(tail);
    }
    case LineKind::box_bottom:
      return box + text;
    case LineKind::body:
      if (std::size_t own = own_colours(colour_line))
        return layout::colour_prefix(config.body) + std::string(colour_line.substr(own));
      return std::nullopt;
    case LineKind::empty:
      // The body's last line: its colours alone.
      if (own_colours(colour_line) == colour_line.size() && !colour_line.empty())
        return layout::colour_prefix(config.body);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace quirel
