#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The host part of `text` (up to the first blank, slash or backslash, at most `limit` bytes).
// A host that begins with a letter is looked up and gives its first IPv4 address in dotted form;
// when the lookup fails, or the host does not begin with a letter, the host text itself.
std::string ResolveHost(std::string_view text, std::size_t limit);

// The host part alone, without a lookup.
std::string_view HostPart(std::string_view text, std::size_t limit);
