#include "wizard/utils/password.h"

#include <crypt.h>
#include <glib.h>
#include <pwquality.h>
#include <string.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/error.h"

namespace ornifel_wizard {
namespace {

constexpr std::size_t kSaltLength = 16;
constexpr std::string_view kSaltAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kCryptAlphabet =
    "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

void fillRandom(std::uint8_t* buffer, std::size_t size) {
  while (size > 0) {
    const ssize_t n = getrandom(buffer, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw engine::Error(std::string("The secure random generator failed: ") + strerror(errno));
    }
    buffer += n;
    size -= static_cast<std::size_t>(n);
  }
}

// The crypt state holds intermediate digests of the password: wipe it after use.
struct CryptData {
  crypt_data data{};
  ~CryptData() { explicit_bzero(&data, sizeof data); }
};

class Sha512 {
 public:
  Sha512() : checksum_(g_checksum_new(G_CHECKSUM_SHA512)) {}
  ~Sha512() { g_checksum_free(checksum_); }
  Sha512(const Sha512&) = delete;
  Sha512& operator=(const Sha512&) = delete;

  void add(std::string_view bytes) {
    g_checksum_update(checksum_, reinterpret_cast<const guchar*>(bytes.data()),
                      static_cast<gssize>(bytes.size()));
  }
  std::string digest() {
    std::string out(64, '\0');
    gsize size = out.size();
    g_checksum_get_digest(checksum_, reinterpret_cast<guint8*>(out.data()), &size);
    return out;
  }

 private:
  GChecksum* checksum_;
};

}  // namespace

namespace detail {

std::string sha512Crypt(std::string_view key, std::string_view salt) {
  const std::size_t keyLength = key.size();
  std::string b, a, p, s;
  {
    Sha512 h;
    h.add(key), h.add(salt), h.add(key);
    b = h.digest();
  }
  {
    Sha512 h;
    h.add(key), h.add(salt);
    std::size_t n = keyLength;
    for (; n > 64; n -= 64) h.add(b);
    h.add(std::string_view(b).substr(0, n));
    for (std::size_t bits = keyLength; bits > 0; bits >>= 1) h.add((bits & 1) ? std::string_view(b) : key);
    a = h.digest();
  }
  {
    Sha512 h;
    for (std::size_t i = 0; i < keyLength; ++i) h.add(key);
    const std::string dp = h.digest();
    for (std::size_t n = keyLength; n > 0; n -= std::min<std::size_t>(n, 64)) {
      p.append(dp, 0, std::min<std::size_t>(n, 64));
    }
  }
  {
    Sha512 h;
    for (int i = 0; i < 16 + static_cast<std::uint8_t>(a[0]); ++i) h.add(salt);
    s = h.digest().substr(0, salt.size());
  }
  for (int round = 0; round < 5000; ++round) {
    Sha512 h;
    h.add((round & 1) ? p : a);
    if (round % 3 != 0) h.add(s);
    if (round % 7 != 0) h.add(p);
    h.add((round & 1) ? a : p);
    a = h.digest();
  }

  std::string out = "$6$" + std::string(salt) + "$";
  auto put = [&](unsigned b2, unsigned b1, unsigned b0, int count) {
    unsigned w = (b2 << 16) | (b1 << 8) | b0;
    for (int i = 0; i < count; ++i, w >>= 6) out.push_back(kCryptAlphabet[w & 0x3f]);
  };
  auto byte = [&](int i) { return static_cast<unsigned>(static_cast<std::uint8_t>(a[i])); };
  // The scheme's byte order: each triple is the previous one rotated, every index plus one.
  for (int t = 0, i = 0, j = 21, k = 42; t < 21; ++t) {
    put(byte(i), byte(j), byte(k), 4);
    const int next[3] = {j + 1, k + 1, i + 1};
    i = next[0], j = next[1], k = next[2];
  }
  put(0, 0, byte(63), 2);
  return out;
}

}  // namespace detail

namespace {

struct SettingsDeleter {
  void operator()(pwquality_settings_t* s) const { pwquality_free_settings(s); }
};

// The library's defaults, not /etc/security/pwquality.conf, so the shown strength does not
// depend on a local policy meant for other programs.
pwquality_settings_t* settings() {
  static std::unique_ptr<pwquality_settings_t, SettingsDeleter> s(pwquality_default_settings());
  return s.get();
}

}  // namespace

std::string generateSalt() {
  std::string salt;
  salt.reserve(kSaltLength);
  std::uint8_t bytes[32];
  // 248 is the largest multiple of 62 below 256: rejecting bytes above it keeps every
  // character equally likely.
  constexpr unsigned kLimit = 256 - 256 % kSaltAlphabet.size();
  while (salt.size() < kSaltLength) {
    fillRandom(bytes, sizeof bytes);
    for (std::uint8_t b : bytes) {
      if (b >= kLimit) continue;
      salt.push_back(kSaltAlphabet[b % kSaltAlphabet.size()]);
      if (salt.size() == kSaltLength) break;
    }
  }
  return salt;
}

namespace {

// `password` is NUL-terminated at `size`.
std::string encrypt(const char* password, std::size_t size, const std::optional<std::string>& salt) {
  std::string usedSalt = salt ? salt->substr(0, kSaltLength) : generateSalt();
  if (usedSalt.find_first_not_of(kCryptAlphabet) != std::string::npos) {
    throw engine::ArgumentError("A password salt may hold only the characters ./0-9A-Za-z");
  }
  const std::string setting = "$6$" + usedSalt;
  // libcrypt refuses longer passwords; the hand-written steps give the same result without a limit.
  if (size >= CRYPT_MAX_PASSPHRASE_SIZE) return detail::sha512Crypt(std::string_view(password, size), usedSalt);
  CryptData state;
  const char* hashed = crypt_rn(password, setting.c_str(), &state.data, sizeof state.data);
  if (!hashed || hashed[0] == '*') {
    // The password is deliberately left out of the message.
    throw engine::Error("SHA-512 crypt failed for salt \"" + usedSalt + "\"");
  }
  return hashed;
}

double estimatorScore(const char* password) {
  // No auxiliary error wanted: only the score matters, and asking for it would leak.
  const int score = pwquality_check(settings(), password, nullptr, nullptr, nullptr);
  // Negative answers are the estimator's reasons for rejecting the password (empty, too
  // short, dictionary based, ...): all of them mean the weakest score.
  if (score < 0) return 0.0;
  return score / 100.0;
}

}  // namespace

std::string encryptPassword(const std::string& password, const std::optional<std::string>& salt) {
  return encrypt(password.c_str(), password.size(), salt);
}

std::string encryptPassword(const SecretBuffer& password, const std::optional<std::string>& salt) {
  return encrypt(password.c_str(), password.size(), salt);
}

double passwordScore(const std::string& password) { return estimatorScore(password.c_str()); }

PasswordStrength strengthForScore(double score) {
  if (score < 0.5) return PasswordStrength::weak;
  if (score < 0.75) return PasswordStrength::fair;
  if (score < 0.9) return PasswordStrength::good;
  return PasswordStrength::strong;
}

PasswordStrength estimatePasswordStrength(const std::string& password) {
  return strengthForScore(passwordScore(password));
}

PasswordStrength estimatePasswordStrength(const SecretBuffer& password) {
  return strengthForScore(estimatorScore(password.c_str()));
}

}  // namespace ornifel_wizard
