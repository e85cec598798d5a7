#pragma once
// Clean-up of free text into something usable as an account name.

#include <string>
#include <string_view>

namespace ornifel_wizard {

// Every character but ASCII letters, digits and "-" becomes "-"; then "-" is trimmed from both
// ends and runs of "-" become one. "John Smith" gives "John-Smith"; the result may be empty.
std::string sanitize(std::string_view text);

}  // namespace ornifel_wizard
