#pragma once
// Clean-up of free text into something usable as an account name.

#include <string>
#include <string_view>

namespace ornifel_wizard {

// Every character but ASCII letters, digits and "-" becomes "-"; then "-" is trimmed from both
// ends and runs of "-" become one. "John Smith" gives "John-Smith"; the result may be empty.
std::string sanitize(std::string_view text);

// The longest user name a proposal makes.
constexpr std::size_t kMaxProposedUsername = 32;

// The text in ASCII: Latin letters by GLib's rules for `locale` (a POSIX name such as "de_DE";
// "ü" gives "ue" in German, "u" elsewhere), other scripts by ICU when it can be loaded. What
// cannot be transliterated becomes "?".
std::string toAscii(std::string_view text, const std::string& locale);

// The user name proposed for a person's name: transliterated to ASCII, sanitized, lower-cased,
// begun at its first letter and cut to 32 characters at a "-" where there is one, so that it
// always matches "^[a-z][a-z0-9-_]*$"; empty when nothing usable is left. "Jürgen Groß" gives
// "juergen-gross" in German.
std::string proposeUsername(std::string_view realname, const std::string& locale);

}  // namespace ornifel_wizard
