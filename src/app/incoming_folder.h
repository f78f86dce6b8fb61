// The folder that articles wait in for `quirel --post-from DIR`, and the
// posted folder inside it that each article moves to as it is posted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace quirel {

inline constexpr const char* posted_folder_name = "posted";

// True when `name` is an article's: it ends in ".txt" in any case and has
// something before that.
bool is_article_name(std::string_view name);

// The articles among `files`, in the order they are posted: oldest
// modification first, the name (byte by byte) breaking ties, so that the
// newest ends on top of the newspaper.
std::vector<FileEntry> waiting_articles(const std::vector<FileEntry>& files);

// `name` inside `folder`, joined with the system's separator: with
// `windows` '\' unless the folder's path uses only '/', so that
// INCOMING\posted\A.TXT reads as Windows writes it; elsewhere '/'.
std::string path_in(const std::string& folder, std::string_view name, bool windows);

// The name an article gets in the posted folder: its name with the run's
// date and time before the extension, MEETING-20261222-1005.TXT, and from
// the second `attempt` on a number too, MEETING-20261222-1005-2.TXT.
std::string posted_name(std::string_view name, const LocalTime& when, int attempt);

// True when `a` and `b` name the same path once "." and ".." and doubled
// separators are taken out (and, with `windows`, '\' is a separator and
// case does not count). Only the text is compared: a link, or one path
// absolute and the other relative, is not seen through.
bool same_path(std::string_view a, std::string_view b, bool windows);

// True when a name holds a byte below 0x20: such a name cannot be written
// as one line of the commit marker.
bool has_control_byte(std::string_view name);

}  // namespace quirel
