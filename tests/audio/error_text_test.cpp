/*
 * Builds texts in an ErrorText by assignment and appending, and checks that text beyond kCapacity
 * is cut off without spoiling what was stored before.
 */
#include "audio/error_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kel {
namespace {

TEST(ErrorText, BuildsATextAndCutsItAtTheCapacity) {
    ErrorText error;
    EXPECT_TRUE(error.empty());
    EXPECT_STREQ(error.c_str(), "");
    error = "CreateThread failed";
    error += " with error ";
    error += "0x00000005";
    EXPECT_STREQ(error.c_str(), "CreateThread failed with error 0x00000005");

    const std::string longText(ErrorText::kCapacity + 40, 'x');
    error = "reason: ";
    error += longText.c_str();
    // The text is already full, so this append must add nothing: "reason: " takes eight characters
    // and kCapacity - 8 of the x's take the rest.
    error += "lost";
    EXPECT_EQ(std::strlen(error.c_str()), ErrorText::kCapacity);
    EXPECT_EQ(std::string(error.c_str()), "reason: " + longText.substr(0, ErrorText::kCapacity - 8));

    error.clear();
    EXPECT_TRUE(error.empty());
    EXPECT_STREQ(error.c_str(), "");
}

}  // namespace
}  // namespace kel
