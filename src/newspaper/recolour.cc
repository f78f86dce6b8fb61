/*
 * Gives one line of the colour newspaper the configured colours, going by the kinds that the pair
 * reader found for both lines. Box lines are built anew from their parsed text, body lines from
 * the raw bytes behind the colour prefix, and an empty result leaves the line to the caller as it
 * was.
 */
#include "newspaper/recolour.h"

#include "newspaper/layout.h"

namespace quirel {

std::optional<std::string> recoloured_line(const LinePair& pair, std::string_view colour_line,
                                           const NewsConfig& config) {
  using layout::ColouredLine;
  const NewspaperLine& plain = pair.plain;
  const NewspaperLine& colour = pair.colour;
  // An article's line of sequences alone is text in the plain newspaper.
  const bool body = plain.kind == LineKind::body && (colour.kind == LineKind::body || colour.kind == LineKind::empty);
  // Past this point the kinds agree or the pair counts as body, so the switch need not look at the
  // plain line again.
  if (plain.kind != colour.kind && !body) return std::nullopt;
  const std::size_t own = layout::colour_prefix_size(colour_line);
  switch (body ? LineKind::body : colour.kind) {
    case LineKind::box_top:
      return layout::colour_line(ColouredLine::box_top, colour.text, config);
    case LineKind::headline:
      return layout::colour_line(ColouredLine::headline, colour.text, config, colour.headline.size());
    case LineKind::box_bottom:
      return layout::colour_line(ColouredLine::box_bottom, colour.text, config);
    case LineKind::body:
      // Only the prefix is cut off, so sequences further on in the article survive.
      if (own) return layout::colour_line(ColouredLine::body, colour_line.substr(own), config);
      return std::nullopt;
    case LineKind::empty:
      // The body's last line: its colours alone.
      if (own && own == colour_line.size()) return layout::colour_line(ColouredLine::body, {}, config);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace quirel
