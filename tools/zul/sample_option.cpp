/*
 * Checks KEY=FILE text with one function used twice: by CLI11 as the command line is parsed, and
 * again before the text is split into key and file.
 */
#include "tools/zul/sample_option.h"

#include "tools/session/input_error.h"

namespace zul {

std::string sampleOptionProblem(const std::string& text) {
    // The first = splits, so 1=a=b.wav names the file a=b.wav.
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals + 1 == text.size())
        return "'" + text + "' is not KEY=FILE (for example 1=kick.wav)";
    const std::string key = text.substr(0, equals);
    int value = 0;
    for (char c : key) {
        // Testing `value` before it grows keeps it at 2549 or less, so a long run of digits cannot
        // overflow; 300 gets through the loop and is caught after it.
        if (c < '0' || c > '9' || value > 254) return "KEY '" + key + "' of '" + text + "' is not a number from 1 to 254";
        value = value * 10 + (c - '0');
    }
    if (key.empty() || value < 1 || value > 254) return "KEY '" + key + "' of '" + text + "' is not a number from 1 to 254";
    return {};
}

SampleOption parseSampleOption(const std::string& text) {
    const std::string problem = sampleOptionProblem(text);
    if (!problem.empty()) throw InputError("--sample " + problem);
    const size_t equals = text.find('=');
    // The key is known to be digits from 1 to 254, so stoi does not throw and the cast loses
    // nothing.
    return SampleOption{static_cast<uint8_t>(std::stoi(text.substr(0, equals))), text.substr(equals + 1)};
}

// `options` is filled during parsing, so it must outlive that; each --sample takes one value and
// leaves the next argument alone.
void addSampleOption(CLI::App& command, std::vector<std::string>& options) {
    command
        .add_option("--sample", options,
                    "KEY=FILE: every Sampler plays the sound file FILE on key KEY (1 to 254), replacing the sound "
                    "the song source gives KEY; repeatable")
        ->allow_extra_args(false)
        ->check(CLI::Validator(sampleOptionProblem, "KEY=FILE"));
}

}  // namespace zul
