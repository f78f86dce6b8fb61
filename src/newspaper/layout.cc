/*
 * Adds colours to lines already laid out as plain text. colour_line works out where the colours
 * change, from fixed widths, the headline's length or the date marker, and puts a colour_prefix
 * there without altering the text; colour_prefix_size recognises such a prefix.
 */
#include "newspaper/layout.h"

namespace quirel::layout {

std::string colour_prefix(const ColourPair& pair) {
  return "\x1B[4" + std::to_string(pair.background) + "m\x1B[3" + std::to_string(pair.foreground) + "m";
}

std::size_t colour_prefix_size(std::string_view line) {
  auto digit = [&line](std::size_t at) { return line[at] >= '0' && line[at] <= '9'; };
  // The length test comes first because the digit tests index the line unchecked. In a prefix for
  // background 4 and foreground 7, those digits stand at offsets 3 and 8.
  if (line.size() < 10 || line.substr(0, 3) != "\x1B[4" || !digit(3) || line.substr(4, 4) != "m\x1B[3" || !digit(8) ||
      line[9] != 'm')
    return 0;
  return 10;
}

std::string colour_line(ColouredLine line, std::string_view text, const NewsConfig& config,
                        std::size_t headline_size) {
  const std::string box = colour_prefix(config.box);
  switch (line) {
    case ColouredLine::box_top: {
      // The text must hold the marker with two blanks before it: for a marker at offset 22, the
      // date's colours start at 20.
      const std::size_t stamps = text.find(date_marker) - 2;
      return box + std::string(text.substr(0, stamps)) + colour_prefix(config.date_line) +
             std::string(text.substr(stamps));
    }
    case ColouredLine::headline: {
      // Six rules and "╣", " headline ", then "╠" and its rules.
      const std::size_t lead = middle_lead_rules + 1, tail = lead + headline_size + 2;
      return box + std::string(text.substr(0, lead)) + colour_prefix(config.headline) +
             std::string(text.substr(lead, tail - lead)) + box + std::string(text.substr(tail));
    }
    case ColouredLine::box_bottom:
      return box + std::string(text);
    case ColouredLine::body:
      return colour_prefix(config.body) + std::string(text);
  }
  return std::string(text);
}

}  // namespace quirel::layout
