/*
 * Collects the sounds for a song's Samplers, hands them to a player, and reports keys that would
 * stay silent. loadSongSamples builds one list per module through SoundFiles, which shares files
 * and keeps count of memory, and putSound, which keeps keys unique. attachSongSamples and
 * missingSoundWarnings then take that result, indexed by module as in the image. The song must
 * have passed its check first, since module types, offsets and tempo are used as they stand.
 */
#include "tools/session/song_samples.h"

#include <algorithm>
#include <map>
#include <set>

#include "modules/effects/sampler.h"
#include "modules/module_catalog.h"
#include "tools/session/input_error.h"
#include "tools/song_format/song_source_builder.h"

namespace zul {

namespace {

bool isSampler(const kel::SongImage& image, int k) {
    return image.module(k).type == static_cast<uint8_t>(kel::ModuleType::Sampler);
}

// What the song's modules allocate (envelopes, delay lines, rings).
uint64_t moduleMemoryBytes(const kel::SongImage& image) {
    const kel::SongHeader h = image.header();
    // Frames in one row, rounded down; the tempo divides here, so it must not be 0.
    const int32_t rowFrames = kel::kSampleRate * 60 / h.tempo;
    uint64_t bytes = 0;
    for (int k = 0; k < h.moduleCount; ++k) {
        const kel::ModuleRecord record = image.module(k);
        bytes += kel::standardCatalog().kind(record.type)->memoryBytes(image.bytes + record.moduleDataOffset, rowFrames);
    }
    return bytes;
}

// The sounds of one command: each file read once, all within one bound.
class SoundFiles {
public:
    // Keeps only a reference to `read`, which must outlive this object.
    SoundFiles(uint64_t usedBytes, uint64_t limit, const ReadSound& read) : usedBytes_(usedBytes), limit_(limit), read_(read) {}

    // Gives the sound of a file, reading it on the first request only. If reading throws, the
    // entry stays empty and a later request tries again.
    std::shared_ptr<const std::vector<int16_t>> read(const std::string& file) {
        auto& shared = byFile_[file];
        if (!shared) {
            // The bound is in bytes and a sample takes two: with a limit of 1000 and 400 used, 300
            // samples may be read. Once the limit is reached this is 0, where a plain subtraction
            // would wrap around.
            const uint64_t left = usedBytes_ < limit_ ? (limit_ - usedBytes_) / 2 : 0;
            shared = std::make_shared<const std::vector<int16_t>>(read_(file, left));
            usedBytes_ += 2 * shared->size();
        }
        return shared;
    }

private:
    uint64_t usedBytes_;
    uint64_t limit_;
    const ReadSound& read_;
    std::map<std::string, std::shared_ptr<const std::vector<int16_t>>> byFile_;
};

// A sound a sample line names; a file that cannot be read is reported at the line.
std::shared_ptr<const std::vector<int16_t>> readNamed(SoundFiles& files, const SongInput& song, const SourceSample& line) {
    // Only an InputError gets the line's place added; other exceptions pass through unchanged.
    try {
        return files.read(line.file);
    } catch (const InputError& error) {
        throw InputError(sourceErrorText(song.name, {line.at, error.what()}));
    }
}

// Replaces the sound that has the same key, or appends a new one, so a later call wins over an
// earlier one.
void putSound(std::vector<SamplerSound>& sounds, SamplerSound sound) {
    const auto same = std::find_if(sounds.begin(), sounds.end(), [&](const SamplerSound& s) { return s.key == sound.key; });
    if (same != sounds.end())
        *same = std::move(sound);
    else
        sounds.push_back(std::move(sound));
}

}  // namespace

SongSamples loadSongSamples(const SongInput& song, const std::vector<SampleOption>& options, const ReadSound& read,
                            uint64_t memoryLimit) {
    const kel::SongImage image = song.image();
    const int moduleCount = image.header().moduleCount;
    SoundFiles files(moduleMemoryBytes(image), memoryLimit, read);
    SongSamples samples;
    samples.modules.resize(static_cast<size_t>(moduleCount));
    for (int k = 0; k < moduleCount; ++k) {
        // Options are read inside this loop, so in a song without a Sampler their files are never
        // opened.
        if (!isSampler(image, k)) continue;
        samples.hasSampler = true;
        std::vector<SamplerSound>& sounds = samples.modules[static_cast<size_t>(k)];
        // A song read from an image has no sample lists at all, hence the size check.
        if (static_cast<size_t>(k) < song.samples.size())
            for (const SourceSample& line : song.samples[static_cast<size_t>(k)])
                putSound(sounds, {line.key, line.file, song.name + ":" + std::to_string(line.at.line), readNamed(files, song, line)});
        // Coming after the source's lines, options take over their keys. A replaced source file
        // has still been read by then: it counts toward the memory, and its failure still throws.
        for (const SampleOption& option : options) putSound(sounds, {option.key, option.file, "--sample", files.read(option.file)});
        std::sort(sounds.begin(), sounds.end(), [](const SamplerSound& a, const SamplerSound& b) { return a.key < b.key; });
    }
    return samples;
}

void attachSongSamples(kel::PlayerState& player, const SongSamples& samples) {
    for (size_t k = 0; k < samples.modules.size(); ++k) {
        // Modules without sounds, Samplers among them, get no table.
        if (samples.modules[k].empty()) continue;
        std::vector<kel::SampleSound> table;
        for (const SamplerSound& sound : samples.modules[k]) table.emplace_back(sound.key, sound.samples);
        kel::attachSamples(player, static_cast<int>(k), std::move(table));
    }
}

std::vector<std::string> missingSoundWarnings(const SongInput& song, const SongSamples& samples) {
    const kel::SongImage image = song.image();
    const kel::SongHeader h = image.header();
    std::vector<std::string> warnings;
    std::set<std::pair<int, uint8_t>> warned;
    // Positions, then rows, then tracks: the walk follows playing order, so the first find for a
    // key is the earliest place that plays it.
    for (int p = 0; p < h.orderLength; ++p)
        for (uint32_t r = 0; r < kel::kPatternRows; ++r)
            for (int t = 0; t < h.trackCount; ++t) {
                // Track assignments count modules from 1, the image's records from 0.
                const int k = image.trackModule(t) - 1;
                const uint8_t entry = image.orderEntry(t, p);
                const kel::ModuleRecord record = image.module(k);
                if (!isSampler(image, k) || !kel::isPatternEntry(entry)) continue;
                const uint32_t pattern = entry - uint32_t{kel::kFirstPatternEntry};
                // An entry beyond the module's patterns has no rows to read.
                if (pattern >= record.patternCount) continue;
                const uint8_t key = image.bytes[record.patternDataOffset +
                                                kel::SongImage::patternByteOffset(record.rowLength(), record.patternCount,
                                                                                  kel::SamplerKey, pattern, r)];
                // Keys that can have a sound run from 1 to 254, so these two values ask for none.
                if (key == 0 || key == 0xFF) continue;
                const std::vector<SamplerSound>& sounds = samples.modules[static_cast<size_t>(k)];
                if (std::any_of(sounds.begin(), sounds.end(), [key](const SamplerSound& s) { return s.key == key; }))
                    continue;
                // The insertion fails for a pair of module and key already reported, which keeps
                // it to one warning however often the key is played.
                if (!warned.insert({k, key}).second) continue;
                const size_t named = static_cast<size_t>(k);
                const std::string name = named < song.moduleNames.size() ? " (" + song.moduleNames[named] + ")" : "";
                warnings.push_back("module " + std::to_string(k + 1) + name + ", a Sampler, has no sound for key " +
                                   std::to_string(key) + ", which its patterns play first at position " +
                                   std::to_string(p) + ", row " + std::to_string(r) + "; it stays silent there");
            }
    return warnings;
}

}  // namespace zul
