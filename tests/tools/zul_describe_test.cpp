// zul describe and docs/modules.md: the committed file is the command's
// output, every recipe builds and sounds, and a byte is described in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/offline_render.h"
#include "modules/module_description.h"
#include "tests/support/process.h"
#include "tools/zul/module_docs.h"
#include "tools/zul/song_source_builder.h"

namespace kel {
namespace {

const std::string kZul = ZUL_PATH;

TEST(ZulDescribe, DocsAreTheMarkdownOutput) {
    const std::string committed = test::readFile(std::string(ZUL_SOURCE_DIR) + "/docs/modules.md");
    EXPECT_TRUE(committed == zul::describeMarkdown())
        << "regenerate it: zul describe --markdown > docs/modules.md";
}

// Each recipe builds and, but for the Sampler that has no sounds attached,
// reaches the master mix.
TEST(ZulDescribe, EveryRecipeBuildsAndSounds) {
    for (size_t t = 0; t < moduleTypeLimit(); ++t) {
        const ModuleDescription* type = moduleDescription(static_cast<uint8_t>(t));
        SCOPED_TRACE(type->name());
        const zul::BuiltSong built = zul::buildSongSource(zul::recipeSong(*type));
        ASSERT_FALSE(built.error) << zul::sourceErrorText("recipe", *built.error);
        OfflineRender renderer(SongImage{built.image.data(), built.image.size()});
        std::vector<int16_t> out(2 * 4 * 44100);
        renderer.render(out.data(), out.size() / 2);
        int peak = 0;
        for (int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
        if (type->kind->checkData == nullptr && (type->flags & ModuleFlags::Source)) continue;  // the Sampler: no sounds
        EXPECT_GT(peak, 1000);
        EXPECT_LT(peak, 32760) << "the recipe clips";
    }
}

TEST(ZulDescribe, OneByteInFull) {
    const test::ProcessResult r = test::runProcess(kZul + " describe Chorus.fb");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Chorus.fb (byte 2)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0 -> -1, 64 -> 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("neutral:  64"), std::string::npos) << r.out;

    const test::ProcessResult unknown = test::runProcess(kZul + " describe Chorus.feedback");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("rate dep fb dly dry wet"), std::string::npos) << unknown.err;
    EXPECT_EQ(test::runProcess(kZul + " describe Flanger").status, 1);
}

}  // namespace
}  // namespace kel
