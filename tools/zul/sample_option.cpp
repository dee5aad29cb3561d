#include "tools/zul/sample_option.h"

#include <map>
#include <memory>

#include "modules/effects/sampler.h"
#include "tools/zul/wav_reader.h"
#include "tools/zul/zul_error.h"

namespace zul {

std::string sampleOptionProblem(const std::string& text) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals + 1 == text.size())
        return "'" + text + "' is not KEY=FILE (for example 1=kick.wav)";
    const std::string key = text.substr(0, equals);
    int value = 0;
    for (char c : key) {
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
    return SampleOption{static_cast<uint8_t>(std::stoi(text.substr(0, equals))), text.substr(equals + 1)};
}

std::vector<kel::SampleSound> readSampleSounds(const std::vector<std::string>& options, uint64_t maxBytes) {
    if (options.size() > 255)
        throw InputError("--sample: " + std::to_string(options.size()) + " sounds are more than a Sampler holds (255)");
    std::vector<kel::SampleSound> sounds;
    std::map<std::string, std::shared_ptr<const std::vector<int16_t>>> byFile;
    uint64_t total = 0;
    for (const std::string& text : options) {
        const SampleOption option = parseSampleOption(text);
        auto& shared = byFile[option.file];
        if (!shared) {
            shared = std::make_shared<const std::vector<int16_t>>(readMonoWav(option.file));
            total += 2 * shared->size();
            if (total > maxBytes)
                throw InputError("--sample: the sounds come to more than " + std::to_string(maxBytes >> 20) +
                                 " MiB of samples, the most zul holds");
        }
        sounds.push_back({option.key, shared});
    }
    return sounds;
}

int attachSampleFiles(kel::PlayerState& player, const std::vector<std::string>& options) {
    return attachSampleSounds(player, readSampleSounds(options, kMaxWavBytes));
}

int attachSampleSounds(kel::PlayerState& player, const std::vector<kel::SampleSound>& sounds) {
    int attached = 0;
    for (int k = 0; k < player.header.moduleCount; ++k)
        if (kel::attachSamples(player, k, sounds)) ++attached;
    return attached;
}

}  // namespace zul
