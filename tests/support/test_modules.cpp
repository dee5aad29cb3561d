/*
 * Three module kinds share one object type, holding a single value, and the same create, set and
 * reset; they differ in their init flags and in how they render. Each set and render call adds a
 * line to a shared log, so a test can check the order of calls as well as the sound.
 */
#include "tests/support/test_modules.h"

#include <cstring>

namespace kel::test {

namespace {

struct TestModule : Module {
    double value = 0;
};

// Logging reads this byte, so a module needs a data block of at least one byte.
int idOf(Module* m) { return m->data[0]; }
void log(Module* m, const char* what, int value) {
    moduleLog().push_back(std::to_string(idOf(m)) + ":" + what + ":" + std::to_string(value));
}

Module* create() { return new TestModule(); }
void destroy(Module* m) { delete static_cast<TestModule*>(m); }
void reset(Module* m) { static_cast<TestModule*>(m)->value = 0; }
uint32_t oneByte(uint8_t) { return 1; }
uint64_t noMemory(const uint8_t*, int32_t) { return 0; }

void set(Module* m, const uint8_t* row, uint8_t) {
    // Logged before the test for 255: such a row shows in the log but leaves the value as it was.
    log(m, "set", row[0]);
    if (row[0] != 0xFF) static_cast<TestModule*>(m)->value = row[0];
}

uint8_t toneInit(Module*) { return ModuleFlags::Source; }
void toneRender(Module* m, float* mono, int32_t frames, float*) {
    log(m, "render", frames);
    for (int32_t j = 0; j < frames; ++j) mono[j] = static_cast<float>(static_cast<TestModule*>(m)->value * 100);
}

uint8_t ampInit(Module*) { return 0; }
void ampRender(Module* m, float* mono, int32_t frames, float*) {
    log(m, "render", frames);
    for (int32_t j = 0; j < frames; ++j) mono[j] = static_cast<float>(mono[j] * (static_cast<TestModule*>(m)->value / 16));
}

uint8_t splitInit(Module*) { return ModuleFlags::Stereo; }
void splitRender(Module* m, float* mono, int32_t frames, float* stereo) {
    log(m, "render", frames);
    for (int32_t j = 0; j < frames; ++j) {
        stereo[2 * j] = mono[j];
        stereo[2 * j + 1] = -mono[j];
    }
}

const ModuleKind kTone = {"Tone", create, destroy, {toneInit, set, toneRender, reset}, oneByte, noMemory, nullptr};
const ModuleKind kAmp = {"Amp", create, destroy, {ampInit, set, ampRender, reset}, oneByte, noMemory, nullptr};
const ModuleKind kSplit = {"Split", create, destroy, {splitInit, set, splitRender, reset}, oneByte, noMemory, nullptr};

}  // namespace

const ModuleCatalog& testCatalog() {
    // The index is the type code; the null entries keep Split at 5.
    static const ModuleKind* const kinds[] = {&kTone, &kAmp, nullptr, nullptr, nullptr, &kSplit};
    static const ModuleCatalog catalog = {kinds, sizeof kinds / sizeof kinds[0]};
    return catalog;
}

CatalogWith::CatalogWith(uint8_t code, const ModuleKind& kind) {
    const ModuleCatalog& base = testCatalog();
    kinds_.assign(base.kinds, base.kinds + base.count);
    // Code 8 grows the six entries to nine, with 6 and 7 null.
    if (kinds_.size() <= code) kinds_.resize(code + 1u, nullptr);
    // Only the address is kept, so the kind must outlive this catalog.
    kinds_[code] = &kind;
    // Taken after the resize, which may move the array.
    catalog_ = {kinds_.data(), kinds_.size()};
}

std::vector<std::string>& moduleLog() {
    // One log serves the whole process and keeps its entries until a caller clears it.
    static std::vector<std::string> log;
    return log;
}

}  // namespace kel::test
