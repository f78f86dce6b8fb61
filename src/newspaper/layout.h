// The layout of the newspaper file pair, defined once for the writers and the
// reader. Every character is one byte of code page 437; on disk every line
// ends in CR LF (the text streams add it).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/news_config.h"

namespace quirel::layout {

// Box glyphs.
inline constexpr char top_left = '\xC9';      // ╔
inline constexpr char top_right = '\xBB';     // ╗
inline constexpr char bottom_left = '\xC8';   // ╚
inline constexpr char bottom_right = '\xBC';  // ╝
inline constexpr char rule = '\xCD';          // ═
inline constexpr char middle_left = '\xB9';   // ╣, left of the headline
inline constexpr char middle_right = '\xCC';  // ╠, right of the headline

// Control bytes.
inline constexpr char escape = '\x1B';
inline constexpr char form_feed = '\x0C';  // the plain clear-screen line
inline constexpr char end_mark = '\x10';

// The no-break space, shown as a blank. An article line shaped like a box top
// is written with it in place of its first blank, so that no later run takes
// that line for the start of an article.
inline constexpr char no_break_space = '\xFF';

inline constexpr std::string_view plain_clear_screen = "\x0C";
inline constexpr std::string_view colour_clear_screen = "\x1B[2J";
inline constexpr std::string_view end_mark_prefix = "\x1B[40m\x1B[37m";
// QUIREL_VERSION is the CMake project's version.
inline constexpr std::string_view title_line = "-\xAF QUIREL Version " QUIREL_VERSION;

// The title block: the optional clear-screen line, the title line and two
// empty lines.
inline constexpr int title_spacing_lines = 2;

// The box top's marker, by which the reader finds the start of an article.
inline constexpr std::string_view date_marker = "Date: ";
inline constexpr std::string_view time_marker = "Time: ";
// Blanks in front of the box on its top and bottom lines.
inline constexpr std::size_t box_indent = 6;
// Rules in front of the box on its middle line.
inline constexpr std::size_t middle_lead_rules = 6;

// The longest headline, in characters.
inline constexpr std::size_t headline_limit = 35;

// The rules after "╠═" on the middle line of a box for a headline of
// `length` characters: the line then reaches column 77.
inline constexpr std::size_t trailing_rules(std::size_t length) { return 67 - length; }

// ESC "[4" background "m" ESC "[3" foreground "m".
std::string colour_prefix(const ColourPair& pair);

// The bytes of the colour prefix that begins `line`, a digit for each
// colour as a run writes them (0 to 9); 0 when the line begins otherwise.
std::size_t colour_prefix_size(std::string_view line);

// The lines of the colour newspaper that a run writes in its own colours.
enum class ColouredLine { box_top, headline, box_bottom, body };

// The colour line a run writes with `config`'s colours around `text`, the
// line as the plain newspaper holds it. A box top takes the box's colours,
// and the date's from the two blanks before "Date: "; the box's middle line,
// for a headline of `headline_size` characters, the box's, the headline's
// from the blank before it, and the box's again from the "╠" after it; a
// box bottom the box's. A body line is the body's colours and `text` as the
// article has it, its own sequences included; with no text it is the line
// of colours alone that ends a body. The writers, the recolour and the
// repair all colour a line through this one function.
std::string colour_line(ColouredLine line, std::string_view text, const NewsConfig& config,
                        std::size_t headline_size = 0);

}  // namespace quirel::layout
