// Name-based UUIDs (version 5, SHA-1): the same name in the same namespace
// always gives the same UUID, so an identifier made from what a thing is
// stays the same from run to run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quirel {

// The SHA-1 digest of `bytes`.
std::array<std::uint8_t, 20> sha1(std::string_view bytes);

using Uuid = std::array<std::uint8_t, 16>;

// The version 5 UUID of `name` (its bytes as given) in `name_space`.
Uuid name_uuid(const Uuid& name_space, std::string_view name);

// The UUID in its usual form, lowercase: "urn:uuid:" then 8-4-4-4-12 hex
// digits.
std::string uuid_urn(const Uuid& uuid);

}  // namespace quirel
