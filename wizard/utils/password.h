#pragma once
// Password hashing in the SHA-512 crypt form of Linux account databases, and the strength
// shown while the user types. Passwords never reach a log.

#include <optional>
#include <string>
#include <string_view>

#include "wizard/utils/secret_buffer.h"

namespace ornifel_wizard {

enum class PasswordStrength { weak, fair, good, strong };

// "$6$" + salt + "$" + 86 hash characters, with the scheme's default of 5000 rounds.
// Without a salt, a fresh random one of 16 characters is made (106 characters in all);
// a longer salt is cut to its first 16 characters. The password's UTF-8 bytes are hashed.
// Throws engine::ArgumentError for a salt with characters outside "./0-9A-Za-z".
std::string encryptPassword(const std::string& password,
                            const std::optional<std::string>& salt = std::nullopt);
std::string encryptPassword(const SecretBuffer& password, const std::optional<std::string>& salt = std::nullopt);

// 16 characters drawn uniformly from "0-9A-Za-z" by the system's secure random generator.
std::string generateSalt();

// The estimator's score (0 weakest, 1 strongest) for the password; the empty password and
// dictionary-based ones score 0.
double passwordScore(const std::string& password);

// Maps a score to its strength; a score that is not a number counts as strong.
PasswordStrength strengthForScore(double score);

PasswordStrength estimatePasswordStrength(const std::string& password);
PasswordStrength estimatePasswordStrength(const SecretBuffer& password);

namespace detail {
// The published SHA-crypt steps with the default rounds, without libcrypt's length limit on the
// password; encryptPassword uses it for passwords libcrypt refuses. `salt` must be valid.
std::string sha512Crypt(std::string_view password, std::string_view salt);
}  // namespace detail

}  // namespace ornifel_wizard
