#pragma once
// A text that holds a secret (a password, its hash): its bytes live in one heap block of its own,
// wiped whenever the text is replaced, wiped on request and when the buffer goes away, so that no
// stale copy stays behind in freed memory. Not copyable; always NUL-terminated.

#include <cstddef>
#include <memory>
#include <string_view>

namespace ornifel_wizard {

class SecretBuffer {
 public:
  SecretBuffer() = default;
  explicit SecretBuffer(std::string_view text) { assign(text); }
  ~SecretBuffer() { wipe(); }
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;

  // Replaces the text; the old bytes are wiped first.
  void assign(std::string_view text);
  // Wipes the bytes and leaves the buffer empty.
  void wipe();

  std::string_view view() const { return {data(), size_}; }
  const char* c_str() const { return data(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool operator==(std::string_view other) const { return view() == other; }

 private:
  const char* data() const { return bytes_ ? bytes_.get() : ""; }

  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;  // usable bytes, without the NUL
  std::size_t size_ = 0;
};

// Wipes a copy of a secret that the caller is done with.
void wipeString(std::string& text);

}  // namespace ornifel_wizard
