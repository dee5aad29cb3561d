// --sample KEY=FILE: the option's form.
#include "tools/zul/sample_option.h"

#include <gtest/gtest.h>

#include "tools/session/input_error.h"

namespace zul {
namespace {

// Checks that the problem text and the parser agree on which forms of the option are bad.
TEST(SampleOption, TakesKeyEqualsFileWithKeysFrom1To254) {
    EXPECT_EQ(sampleOptionProblem("1=kick.wav"), "");
    EXPECT_EQ(sampleOptionProblem("254=dir/a=b.wav"), "");
    EXPECT_EQ(parseSampleOption("007=a=b.wav").key, 7);
    // The first equals sign ends the key; later ones belong to the file name.
    EXPECT_EQ(parseSampleOption("254=dir/a=b.wav").file, "dir/a=b.wav");
    for (const char* bad : {"0=a.wav", "255=a.wav", "99999999999999=a.wav", "-1=a.wav", "1x=a.wav", "=a.wav", "1=",
                            "kick.wav", ""}) {
        EXPECT_NE(sampleOptionProblem(bad), "") << bad;
        EXPECT_THROW(parseSampleOption(bad), InputError) << bad;
    }
}

}  // namespace
}  // namespace zul
