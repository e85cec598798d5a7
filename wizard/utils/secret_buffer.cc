#include "wizard/utils/secret_buffer.h"

#include <string.h>

#include <algorithm>
#include <string>

namespace ornifel_wizard {

void SecretBuffer::assign(std::string_view text) {
  if (text.size() > capacity_) {
    // Grown in steps, so typing a password does not leave one block per keystroke behind.
    const std::size_t capacity = std::max<std::size_t>({text.size(), 2 * capacity_, 32});
    auto bytes = std::make_unique<char[]>(capacity + 1);
    wipe();
    bytes_ = std::move(bytes);
    capacity_ = capacity;
  } else if (bytes_) {
    explicit_bzero(bytes_.get(), capacity_ + 1);
  }
  std::copy(text.begin(), text.end(), bytes_.get());
  bytes_[text.size()] = '\0';
  size_ = text.size();
}

void SecretBuffer::wipe() {
  if (bytes_) explicit_bzero(bytes_.get(), capacity_ + 1);
  size_ = 0;
}

void wipeString(std::string& text) {
  explicit_bzero(text.data(), text.size());
  text.clear();
}

}  // namespace ornifel_wizard
