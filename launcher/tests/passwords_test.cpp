/*
 * Checks the password helpers: makeStored gives a salted digest that fits 50 characters and
 * matches only the password it was made from, while any stored value not in digest form, including
 * a damaged digest, is compared as plain text and reported as needing an upgrade.
 */
#include "Passwords.h"

#include <gtest/gtest.h>

using namespace qv::passwords;

TEST(Passwords, DigestFormFitsTheColumnAndMatchesOnlyItsPassword) {
    for (const std::string& pw :
         {std::string(), std::string("secret"), std::string("密码 with spaces"), std::string(200, 'x')}) {
        const std::string stored = makeStored(pw);
        EXPECT_LE(stored.size(), 50u);
        EXPECT_TRUE(isDigestForm(stored)) << stored;
        EXPECT_FALSE(needsUpgrade(stored));
        EXPECT_TRUE(matches(pw, stored));
        EXPECT_FALSE(matches(pw + "!", stored));
    }
    // An empty entry must not match the digest of a non-empty password.
    EXPECT_FALSE(matches("", makeStored("a")));
}

// The salt makes equal passwords store differently, so stored values cannot be compared with each
// other.
TEST(Passwords, SaltMakesEveryStoredValueDifferent) { EXPECT_NE(makeStored("same"), makeStored("same")); }

TEST(Passwords, PlainValuesMatchAsTextAndNeedUpgrade) {
    struct Case {
        const char* stored;
        const char* entered;
        bool match;
    } cases[] = {
        {"abc", "abc", true}, {"abc", "abd", false}, {"abc", "ab", false},
        {"", "", true},       {"", "x", false},      {"$Q1$tooShort$x", "$Q1$tooShort$x", true},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(isDigestForm(c.stored)) << c.stored;
        EXPECT_TRUE(needsUpgrade(c.stored));
        EXPECT_EQ(matches(c.entered, c.stored), c.match) << c.stored << " / " << c.entered;
    }
}

TEST(Passwords, DamagedDigestIsTreatedAsPlainText) {
    std::string stored = makeStored("pw");
    // One character inside the digest is spoiled; the value then fails the digest check and, as
    // plain text, no longer matches the password.
    stored[10] = '*';  // not a base64 character
    EXPECT_FALSE(isDigestForm(stored));
    EXPECT_FALSE(matches("pw", stored));
}
