// The module descriptions agree with the module types they describe: the
// catalogue, the bytes set reads, the flags init returns, and the values set
// stores for every byte.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "modules/effects/chorus.h"
#include "modules/effects/gate.h"
#include "modules/generator/generator.h"
#include "modules/module_catalog.h"
#include "modules/module_description.h"
#include "tests/support/module_host.h"

namespace kel {
namespace {

// The codes run without gaps from 0 up to the limit, so the position in the list is the code asked
// for.
std::vector<const ModuleDescription*> allTypes() {
    std::vector<const ModuleDescription*> types;
    for (size_t t = 0; t < moduleTypeLimit(); ++t) types.push_back(moduleDescription(static_cast<uint8_t>(t)));
    return types;
}

TEST(ModuleDescription, DescribesEveryKindOfTheCatalogueByItsCode) {
    const ModuleCatalog& catalog = standardCatalog();
    ASSERT_EQ(moduleTypeLimit(), catalog.count);
    for (const ModuleDescription* type : allTypes()) {
        ASSERT_NE(type, nullptr);
        SCOPED_TRACE(type->name());
        EXPECT_EQ(catalog.kind(type->code), type->kind);
        // Comparing addresses also proves the names distinct: of two types sharing a name, the
        // lookup could return just one.
        EXPECT_EQ(moduleDescriptionByName(type->name()), type);
    }
    // The first code past the last type must give null instead of reading beyond the descriptions.
    EXPECT_EQ(moduleDescription(static_cast<uint8_t>(moduleTypeLimit())), nullptr);
    EXPECT_EQ(moduleDescriptionByName("chorus"), &kChorusDescription);
}

// Every byte set reads is described and named; a named column is a byte set
// reads; the usual layout carries them all.
TEST(ModuleDescription, DescribesExactlyTheBytesSetReads) {
    for (const ModuleDescription* type : allTypes()) {
        SCOPED_TRACE(type->name());
        // The number of bytes read is asked for with three voices, and the description needs an
        // entry for each of them. The layout is held to its own voice count instead, since that is
        // what fixes its row length.
        const uint32_t read = type->kind->rowBytesRead(3);
        EXPECT_GE(type->byteCount, read);
        EXPECT_GE(type->layout.rowLength(), type->kind->rowBytesRead(type->layout.voices));
        // Made anew for each type: a column name must be unique within its type but may recur in
        // another.
        std::set<std::string> names;
        for (uint32_t c = 0; c < type->byteCount; ++c) {
            const ByteDescription& b = type->bytes[c];
            if (b.column == nullptr) {
                EXPECT_EQ(b.value, nullptr) << c;
                continue;
            }
            EXPECT_TRUE(names.insert(b.column).second) << "column " << b.column << " twice";
            // Refuses names such as b5, a b followed by a digit; a word that merely starts with b
            // passes.
            EXPECT_FALSE(b.column[0] == 'b' && b.column[1] >= '0' && b.column[1] <= '9') << b.column;
            // A named byte needs all five of these entries. Its value function may stay null, as
            // it is not asked for here.
            EXPECT_TRUE(b.sets && b.mapping && b.unit && b.range && b.unchanged) << c;
        }
        // Entries past the bytes read may exist, but they must be unnamed.
        for (uint32_t c = read; c < type->byteCount; ++c) EXPECT_EQ(type->bytes[c].column, nullptr) << c;
    }
}

TEST(ModuleDescription, FlagsAreWhatInitReturns) {
    // The hosts get a bare pointer into this block, so it is declared outside the loop and
    // outlives them.
    std::vector<uint8_t> noEnvelopes(kEnvelopeHeaderBytes, 0);
    for (const ModuleDescription* type : allTypes()) {
        SCOPED_TRACE(type->name());
        test::ModuleHost host(*type->kind, test::kSongRowFrames, noEnvelopes.data());
        EXPECT_EQ(host.flags(), type->flags);
    }
}

// The value a description gives for byte b is the one set stores, for every b.
TEST(ModuleDescription, ValuesAreWhatSetStores) {
    // The same timing sets the host's row length and goes to the value functions, so values that
    // depend on the row length are compared on equal terms.
    const ValueTiming timing;
    // The byte number serves twice, as the index into the row and into the description's bytes.
    // The cast in stored is unchecked, so type must be the description of the class that its
    // lambda casts to.
    struct Field {
        const ModuleDescription& type;
        int byte;
        float (*stored)(Module*);
    };
    const Field fields[] = {
        {kChorusDescription, ChorusFeedback, [](Module* m) { return static_cast<Chorus*>(m)->feedbackGain; }},
        {kChorusDescription, ChorusDry, [](Module* m) { return static_cast<Chorus*>(m)->dryGain; }},
        {kChorusDescription, ChorusWet, [](Module* m) { return static_cast<Chorus*>(m)->wetGain; }},
        {kChorusDescription, ChorusDelay, [](Module* m) { return static_cast<Chorus*>(m)->baseDelay; }},
        {kGateDescription, GateLateLevel, [](Module* m) { return static_cast<Gate*>(m)->lateLevel; }},
        {kGateDescription, GateEarlyLevel, [](Module* m) { return static_cast<Gate*>(m)->earlyLevel; }},
        {kGateDescription, GateSlew, [](Module* m) { return static_cast<Gate*>(m)->slewStep; }},
        {kGateDescription, GateSwitch, [](Module* m) { return static_cast<float>(static_cast<Gate*>(m)->switchFrame); }},
        {kGeneratorDescription, GenCutoff, [](Module* m) { return static_cast<Generator*>(m)->cutoff; }},
        {kGeneratorDescription, GenResonance, [](Module* m) { return static_cast<Generator*>(m)->resonance; }},
        {kGeneratorDescription, GenHarmonics, [](Module* m) { return static_cast<Generator*>(m)->harmonics; }},
        {kGeneratorDescription, GenEnvelopeToCutoff, [](Module* m) { return static_cast<Generator*>(m)->envelopeToCutoff; }},
        {kGeneratorDescription, GenVolume, [](Module* m) { return static_cast<Generator*>(m)->volume; }},
        {kGeneratorDescription, GenDetune,
         [](Module* m) { return static_cast<float>(static_cast<Generator*>(m)->phaseStep[0][1] * 44100.0); }},
    };
    std::vector<uint8_t> noEnvelopes(kEnvelopeHeaderBytes, 0);
    for (const Field& f : fields) {
        SCOPED_TRACE(std::string(f.type.name()) + "." + f.type.bytes[f.byte].column);
        test::ModuleHost host(*f.type.kind, timing.rowFrames, noEnvelopes.data());
        // With the other bytes at 255 and the row reused, the byte under test is the one that
        // changes from one set to the next.
        std::vector<uint8_t> row(20, 0xFF);
        if (&f.type == &kGateDescription) row[GatePeriod] = 0;  // the switch frame depends on the cycle
        host.start(row);
        // The loop ends at 254 because 255 tells a parameter such as cutoff or detune to stay as
        // it is, which leaves no new value to compare.
        for (int b = 0; b < 255; ++b) {
            row[f.byte] = static_cast<uint8_t>(b);
            host.set(row);
            const double described = f.type.bytes[f.byte].value(static_cast<uint8_t>(b), timing);
            // Detune is read back as the stored step times 44100, and that rounding needs a
            // tolerance. The type is checked as well because the same byte number means something
            // else in another module. The other fields compare exactly: the float is widened to
            // double, so the description must return a value already rounded to float.
            if (f.byte == GenDetune && &f.type == &kGeneratorDescription)
                EXPECT_NEAR(f.stored(host.module()), described, 1e-6) << b;
            else
                EXPECT_EQ(f.stored(host.module()), described) << b;
        }
    }
}

}  // namespace
}  // namespace kel
