/*
 * Keeps the ring filled ahead of the play cursor and reports what is heard. startSong renders each
 * block once before playback; feederLoop then follows the cursor, with player.nextBlock as the
 * write position. Each render leaves its first frame and track mask in blockStatus, where
 * playingNow finds them by cursor. openAudio has to come first, since it sets up the frame counts,
 * ring and blockStatus the rest rely on.
 */
#include "audio/audio_output.h"

#include "engine/block_renderer.h"
#include "engine/song_loader.h"
#include "modules/generator/synth_tables.h"

namespace kel {

namespace {

constexpr int kCursorPollMilliseconds = 5;

uint64_t soundingTracks(const PlayerState& player) {
    uint64_t mask = 0;
    // The mask has 64 bits, and a shift by 64 or more would be undefined.
    const int tracks = player.header.trackCount < 64 ? player.header.trackCount : 64;
    for (int t = 0; t < tracks; ++t) {
        const int k = player.image.trackModule(t) - 1;
        if ((player.moduleFlags[k] & (ModuleFlags::Muted | ModuleFlags::Silent)) == 0) mask |= uint64_t{1} << t;
    }
    return mask;
}

// renderBlock, and what it rendered published for the block.
void renderAndPublish(PlayerState& player, AudioOutput& output) {
    // Taken before renderBlock, which moves nextBlock on.
    const int32_t block = player.nextBlock;
    renderBlock(player);
    BlockStatus& status = output.blockStatus[block];
    status.firstFrame.store(output.framesRendered, std::memory_order_relaxed);
    status.soundingTracks.store(soundingTracks(player), std::memory_order_relaxed);
    output.framesRendered += static_cast<uint64_t>(player.BlockFrames);
}

// The cursor counts bytes, four to a stereo 16-bit frame. With 1,000-frame blocks in an
// 8,000-frame ring, byte 10,000 is frame 2,500, so block 2.
int32_t blockAtCursor(const PlayerState& player, uint32_t cursor) {
    return static_cast<int32_t>(((cursor / 4) % static_cast<uint32_t>(player.ringFrames)) /
                                static_cast<uint32_t>(player.BlockFrames));
}

void runFeeder(void* output) {
    auto* out = static_cast<AudioOutput*>(output);
    feederLoop(*out->player, *out);
}

}  // namespace

bool openAudio(PlayerState& player, AudioOutput& output) {
    buildTables();
    deriveFrameCounts(player);
    // Needs deriveFrameCounts first: the ring size in bytes comes from ringFrames.
    const SoundFormat format{player.sampleRate, player.BlockFrames, static_cast<uint32_t>(player.ringFrames) * 4};
    output.error.clear();
    output.device = output.backend->open(format, output.error);
    if (output.device == nullptr) return false;
    player.ring = output.backend->ring(output.device);
    output.blockStatus = std::make_unique<BlockStatus[]>(static_cast<size_t>(player.blockCount()));
    player.playing.store(0);
    player.feederRunning.store(0);
    return true;
}

bool startSong(PlayerState& player, AudioOutput& output) {
    rewindSong(player);
    output.framesRendered = 0;
    // Tested after rendering, because nextBlock is 0 at the start as well as after the last block.
    do {
        renderAndPublish(player, output);
    } while (player.nextBlock != 0);

    if (!output.backend->play(output.device, output.error)) return false;
    // Set before the feeder starts, as feederLoop returns at once when it reads 0.
    player.playing.store(1);
    output.player = &player;
    if (!output.feeder.start(runFeeder, &output, output.error)) {
        // Without a feeder the ring would loop two seconds for ever.
        player.playing.store(0);
        output.backend->stop(output.device);
        return false;
    }
    return true;
}

void feederLoop(PlayerState& player, AudioOutput& output) {
    player.feederRunning.store(1);
    while (player.playing.load()) {
        // With 8 blocks, nextBlock 6 and the cursor in block 1, the loop below renders 6, 7 and 0,
        // then stops.
        const int32_t playBlock = blockAtCursor(player, output.backend->playCursor(output.device));
        // Every block the cursor has left behind, never the one under it.
        while (player.nextBlock != playBlock) renderAndPublish(player, output);
        sleepMilliseconds(kCursorPollMilliseconds);
    }
    player.feederRunning.store(0);
}

void stopAudio(PlayerState& player, AudioOutput& output) {
    // Clearing the flag lets feederLoop end; the device stops only after the join, because the
    // loop still asks it for the cursor.
    player.playing.store(0);
    output.feeder.join(player.feederRunning);
    if (output.device) {
        output.backend->stop(output.device);
        output.lostBlocks = output.backend->lostBlocks(output.device);
    }
}

std::string lostBlocksText(const AudioOutput& output) {
    if (output.lostBlocks == 0) return {};
    const std::string digits = std::to_string(output.lostBlocks);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains: 2410 gets one before the 4.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped + (output.lostBlocks == 1 ? " block" : " blocks") + " played before they were rendered";
}

void closeAudio(PlayerState& player, AudioOutput& output) {
    stopAudio(player, output);
    if (output.device) output.backend->close(output.device);
    output.device = nullptr;
    player.ring = RingAccess{};
}

PlayingNow playingNow(const PlayerState& player, const AudioOutput& output) {
    // Before openAudio and after closeAudio the result is all zeros.
    if (output.device == nullptr || !output.blockStatus) return {};
    const uint32_t cursor = output.backend->playCursor(output.device);
    const uint32_t cursorFrame = (cursor / 4) % static_cast<uint32_t>(player.ringFrames);
    const int32_t block = static_cast<int32_t>(cursorFrame / static_cast<uint32_t>(player.BlockFrames));
    const BlockStatus& status = output.blockStatus[block];
    PlayingNow now;
    // The block's first song frame plus the cursor's offset into it: 10,000 and 500 give 10,500.
    now.frame = status.firstFrame.load(std::memory_order_relaxed) +
                (cursorFrame - static_cast<uint32_t>(block * player.BlockFrames));
    now.soundingTracks = status.soundingTracks.load(std::memory_order_relaxed);
    return now;
}

}  // namespace kel
