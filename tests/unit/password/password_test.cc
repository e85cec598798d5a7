// Password hashing against the published SHA-512 crypt vectors and libcrypt, and the strength
// estimate's thresholds.
#include "wizard/utils/password.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "engine/error.h"

using ornifel_wizard::encryptPassword;
using ornifel_wizard::PasswordStrength;

namespace {

const std::string kSaltAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const std::string kCryptAlphabet = "./" + kSaltAlphabet;

// The "$6$" + 16 + "$" + 86 shape of a hash made with a random salt.
void expectRandomSaltShape(const std::string& hashed) {
  ASSERT_EQ(hashed.size(), 106u) << hashed;
  EXPECT_EQ(hashed.substr(0, 3), "$6$");
  EXPECT_EQ(hashed.substr(3, 16).find_first_not_of(kSaltAlphabet), std::string::npos) << hashed;
  EXPECT_EQ(hashed[19], '$');
  EXPECT_EQ(hashed.substr(20).find_first_not_of(kCryptAlphabet), std::string::npos) << hashed;
}

struct Vector {
  const char* salt;
  const char* password;
  const char* expected;
};

// The vectors of the published SHA-crypt description that use the default 5000 rounds (the
// second one writes "rounds=5000$" there, which this form leaves out; its salt is cut to 16).
const Vector kVectors[] = {
    {"saltstring", "Hello world!",
     "$6$saltstring$svn8UoSVapNtMuq1ukKS4tPQd8iKwSMHWjl/O817G3uBnIFNjnQJuesI68u4OTLiBFdcbYEdFCoEOfaS35inz1"},
    {"toolongsaltstring", "This is just a test",
     "$6$toolongsaltstrin$lQ8jolhgVRVhY4b5pZKaysCLi0QBxGoNeKQzQ3glMhwllF7oGDZxUhx1yxdYcz/"
     "e1JSbq3y6JMxxl8audkUEm0"},
};

TEST(EncryptPassword, ReproducesThePublishedVectors) {
  for (const auto& v : kVectors) {
    EXPECT_EQ(encryptPassword(v.password, std::string(v.salt)), v.expected) << v.salt;
    EXPECT_EQ(ornifel_wizard::detail::sha512Crypt(v.password, std::string(v.salt).substr(0, 16)), v.expected)
        << v.salt;
  }
}

TEST(EncryptPassword, OwnStepsMatchLibcryptAcrossBlockSizes) {
  // Lengths around the 64-byte digest size exercise the repetition steps; the UTF-8 ones show
  // that bytes, not characters, are hashed.
  std::vector<std::string> passwords = {"", "é", "pässwörd ünïcode", "日本語のパスワード"};
  for (std::size_t length : {1, 63, 64, 65, 127, 128, 129, 300, 511})
    passwords.push_back(std::string(length, 'k'));
  for (const auto& password : passwords) {
    for (const char* salt : {"", "a", "saltstring", "0123456789abcdef"}) {
      EXPECT_EQ(ornifel_wizard::detail::sha512Crypt(password, salt),
                encryptPassword(password, std::string(salt)))
          << password.size() << " bytes, salt \"" << salt << "\"";
    }
  }
}

TEST(EncryptPassword, LongPasswordsAreHashedWhole) {
  const std::string longest(511, 'a');
  const std::string longer = longest + "a";  // libcrypt refuses from 512 bytes on
  const std::string hashedLonger = encryptPassword(longer, std::string("saltstring"));
  EXPECT_EQ(hashedLonger.size(), 100u);
  EXPECT_NE(hashedLonger, encryptPassword(longest, std::string("saltstring")));
  EXPECT_NE(hashedLonger, encryptPassword(longer + "a", std::string("saltstring")));
  expectRandomSaltShape(encryptPassword(std::string(5000, 'x')));
}

TEST(EncryptPassword, GivenSaltIsCutTo16Characters) {
  const std::string salt20 = "abcdefghijklmnopqrst";
  const std::string hashed = encryptPassword("secret", salt20);
  EXPECT_EQ(hashed, encryptPassword("secret", salt20.substr(0, 16)));
  EXPECT_EQ(hashed.substr(0, 20), "$6$abcdefghijklmnop$");
  EXPECT_EQ(hashed.size(), 106u);
}

TEST(EncryptPassword, WithoutSaltEveryCallHasItsOwnRandomSalt) {
  const std::string first = encryptPassword("same password");
  const std::string second = encryptPassword("same password");
  expectRandomSaltShape(first);
  expectRandomSaltShape(second);
  EXPECT_NE(first.substr(3, 16), second.substr(3, 16));
  // The random salt is a real salt: hashing again with it gives the same text.
  EXPECT_EQ(encryptPassword("same password", first.substr(3, 16)), first);
}

TEST(EncryptPassword, RandomSaltsAreUniformOverTheWholeAlphabet) {
  std::map<char, int> counts;
  constexpr int kSalts = 20000;
  for (int i = 0; i < kSalts; ++i) {
    const std::string salt = ornifel_wizard::generateSalt();
    ASSERT_EQ(salt.size(), 16u);
    for (char c : salt) ++counts[c];
  }
  std::string seen;
  for (const auto& [c, n] : counts) seen.push_back(c);
  ASSERT_EQ(seen, kSaltAlphabet);
  // Chi-square with 61 degrees of freedom: a fair generator passes 150 with odds of about 1e-9
  // against; taking bytes modulo 62 without rejection lands far above it.
  const double expected = kSalts * 16.0 / 62;
  double chiSquare = 0;
  for (const auto& [c, n] : counts) chiSquare += (n - expected) * (n - expected) / expected;
  EXPECT_LT(chiSquare, 150.0);
}

TEST(EncryptPassword, SaltWithCharactersOutsideTheSchemeIsRefused) {
  for (const char* salt : {"ab$cd", "ab:cd", "línea", "tab\there"}) {
    EXPECT_THROW(encryptPassword("secret", std::string(salt)), engine::ArgumentError) << salt;
  }
  // Only the first 16 characters count, so anything after them does not matter.
  EXPECT_NO_THROW(encryptPassword("secret", std::string("0123456789abcdef$:é")));
}

TEST(PasswordStrength, ScoreThresholds) {
  const struct {
    double score;
    PasswordStrength expected;
  } cases[] = {
      {0.0, PasswordStrength::weak},
      {0.4999, PasswordStrength::weak},
      {0.5, PasswordStrength::fair},
      {0.7499, PasswordStrength::fair},
      {0.75, PasswordStrength::good},
      {0.8999, PasswordStrength::good},
      {0.9, PasswordStrength::strong},
      {1.0, PasswordStrength::strong},
      {std::numeric_limits<double>::quiet_NaN(), PasswordStrength::strong},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ornifel_wizard::strengthForScore(c.score), c.expected) << c.score;
  }
}

TEST(PasswordStrength, EmptyAndDictionaryPasswordsScoreZero) {
  // Dictionary words stay weak however long they are.
  for (const char* password :
       {"", "password", "password123", "sunshine", "computer", "qwertyuiop", "elephant", "1234567890"}) {
    EXPECT_EQ(ornifel_wizard::passwordScore(password), 0.0) << password;
    EXPECT_EQ(ornifel_wizard::estimatePasswordStrength(password), PasswordStrength::weak) << password;
  }
}

TEST(PasswordStrength, ScoresLieBetweenZeroAndOne) {
  for (const char* password : {"G7hfk2Lq", "zebrafish99", "Tr0ub4dor&3", "correct horse battery staple"}) {
    const double score = ornifel_wizard::passwordScore(password);
    EXPECT_GT(score, 0.0) << password;
    EXPECT_LE(score, 1.0) << password;
  }
  EXPECT_EQ(ornifel_wizard::estimatePasswordStrength("xK9#mQ2$vL7!pR4z"), PasswordStrength::strong);
}

}  // namespace
