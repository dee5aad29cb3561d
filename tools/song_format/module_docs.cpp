/*
 * Builds the help texts about module types from the engine's module descriptions: a list of types,
 * one type, one byte, and a Markdown reference of them all. The small helpers word a single fact
 * each and are shared, so the terminal text and the Markdown agree. recipeSong wraps a type's
 * recipe in a complete song, which describeMarkdown prints after that type's table. Nothing is
 * kept between calls; each function returns a new string.
 */
#include "tools/song_format/module_docs.h"

#include <cstdio>
#include <string_view>

#include "engine/module.h"
#include "tools/song_format/note_names.h"

namespace zul {

namespace {

using kel::ByteDescription;
using kel::ModuleDescription;

// Nine significant digits are enough to tell any two single-precision floats apart, while %g drops
// trailing zeros, so 0.5 stays "0.5".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// A byte without a column name is shown by its index, so byte 3 becomes "b3".
std::string columnOf(const ByteDescription& byte, uint32_t c) {
    return byte.column != nullptr ? byte.column : "b" + std::to_string(c);
}

bool isEffect(const ModuleDescription& type) { return (type.flags & kel::ModuleFlags::Source) == 0; }

std::string kindText(const ModuleDescription& type) {
    if (!isEffect(type)) return "a source";
    return type.flags & kel::ModuleFlags::Stereo ? "a stereo effect" : "a mono effect";
}

// "a source (rendered without inputs)", "a mono effect".
std::string kindInFull(const ModuleDescription& type) {
    return kindText(type) + (isEffect(type) ? "" : " (rendered without inputs)");
}

// What every effect does when nothing it hears sounds, from the engine's
// graph: said once here for all of them.
constexpr const char* kEffectTail =
    "An effect whose inputs are all muted (an x in the order list), or are effects not rendered themselves, is not "
    "rendered: its tail (echo, reverb) stops at that row and takes up from the same state when an input sounds again. "
    "To let a tail ring out, end the sound that feeds it with rows instead of a mute: an empty pattern (every row .), "
    "or a Generator row with vol 0.";

// With a row length of 16, 14 fixed bytes, 2 per voice and 1 voice, this reads "16 bytes (14 fixed
// + 2 per voice, 1 voice unless the module says otherwise)". Types without per-voice bytes get the
// length alone.
std::string layoutText(const ModuleDescription& type) {
    const kel::RowLayout& l = type.layout;
    std::string text = std::to_string(l.rowLength()) + (l.rowLength() == 1 ? " byte" : " bytes");
    if (l.bytesPerVoice > 0)
        text += " (" + std::to_string(l.fixedBytes) + " fixed + " + std::to_string(l.bytesPerVoice) + " per voice, " +
                std::to_string(l.voices) + " voice" + (l.voices == 1 ? "" : "s") + " unless the module says otherwise)";
    return text;
}

// Notes a composer knows, and a byte that names none.
std::string noteExamples(const ByteDescription& byte) {
    const kel::ValueTiming timing;
    std::string text;
    // These four bytes are C-0, C-3, A-4 and B-8: 74 is (74 - 1) / 16 = octave 4, semitone 9. All
    // four have names, so the "?" stands in for none of them.
    for (int b : {1, 49, 74, 140}) {
        char hertz[32];
        std::snprintf(hertz, sizeof hertz, "%.6g Hz", byte.value(static_cast<uint8_t>(b), timing));
        text += (text.empty() ? "" : "; ") + std::to_string(b) + " -> " + noteName(static_cast<uint8_t>(b)).value_or("?") +
                ", " + hertz;
    }
    return text + "; 13 -> 0 Hz (no note: slots 12-15 of an octave are silent)";
}

// The bytes worth showing for a quantity: the ends, the middle and the neutral one.
std::string examples(const ByteDescription& byte) {
    // A byte with no value function has nothing to compute; the empty string makes describeByte
    // leave out its examples line.
    if (byte.value == nullptr) return "";
    if (byte.note) return noteExamples(byte);
    // The default timing is used, so values that depend on the row length are the same in every
    // text.
    const kel::ValueTiming timing;
    std::string text;
    for (int b : {0, 1, 64, 127, 128, 254}) {
        // Byte 1 is shown only for quantities without a neutral byte. When the neutral byte is
        // itself 1, it is skipped here and added after the loop.
        if (byte.neutral >= 0 && b == 1) continue;
        text += (text.empty() ? "" : ", ") + std::to_string(b) + " -> " + number(byte.value(static_cast<uint8_t>(b), timing));
    }
    // Adds the neutral byte unless the loop has already shown it: a neutral of 100 comes last,
    // after 254, while one of 64 is not repeated. 255 is left out because 0xFF is described on its
    // own.
    if (byte.neutral >= 0 && byte.neutral != 0 && byte.neutral != 64 && byte.neutral != 127 && byte.neutral != 128 &&
        byte.neutral != 254 && byte.neutral != 255)
        text += ", " + std::to_string(byte.neutral) + " -> " + number(byte.value(static_cast<uint8_t>(byte.neutral), timing));
    return text;
}

std::string neutralText(const ByteDescription& byte) {
    return byte.neutral >= 0 ? std::to_string(byte.neutral) : "-";
}

// "module NAME TYPE": the recipe module's name.
std::string recipeModuleName(const ModuleDescription& type) {
    std::string_view recipe = type.recipe;
    const size_t start = recipe.find(' ') + 1;
    return std::string(recipe.substr(start, recipe.find(' ', start) - start));
}

// Looks for the keyword with its two-space indent. recipeSong gives the recipe's module a track
// only when this is true, since a module without patterns has nothing for an order entry to play.
bool recipeHasPattern(const ModuleDescription& type) { return std::string_view(type.recipe).find("  pattern") != std::string_view::npos; }

// Stops after row 0 of its pattern; recipeSong appends the fifteen empty rows that complete it.
// Since only the note column is given, each row is a single entry.
constexpr const char* kTone =
    "# A plain sawtooth, one note a pattern, to feed the effect.\n"
    "module tone Generator\n"
    "  envelope 0 rows 16 bipolar 0 points 0:127 127:0\n"
    "  #       wav1 lev1 pit1 wav2 lev2 det vol pit2 harm cut res ecut cenv renv | note slid\n"
    "  initial   19    0  127    0  127 127 255  127    0 127   0    0  127  127 |    0    0\n"
    "  columns note\n"
    "  pattern\n"
    "     0: A-3\n";

}  // namespace

std::string describeTypes() {
    std::string out;
    for (size_t t = 0; t < kel::moduleTypeLimit(); ++t) {
        const ModuleDescription* type = kel::moduleDescription(static_cast<uint8_t>(t));
        // Type codes may have gaps; a code without a description is passed over, and the others
        // keep their own numbers.
        if (type == nullptr) continue;
        char line[64];
        std::snprintf(line, sizeof line, "%3zu  %-10s", t, type->name());
        out += line + kindText(*type) + ": " + type->summary + "\n";
    }
    out += "\nzul describe TYPE shows a type's bytes, zul describe TYPE.COLUMN one byte in full.\n";
    return out;
}

std::string describeType(const ModuleDescription& type) {
    std::string out = std::string(type.name()) + " (type " + std::to_string(type.code) + "), " + kindInFull(type) + ": " +
                      type.summary + ".\nIts rows are " + layoutText(type) + ".\n";
    if (type.notes != nullptr) out += std::string(type.notes) + "\n";
    if (isEffect(type)) out += std::string(kEffectTail) + "\n";
    out += "\n  byte  column  sets\n";
    for (uint32_t c = 0; c < type.byteCount; ++c) {
        char line[48];
        std::snprintf(line, sizeof line, "  %4u  %-6s  ", c, columnOf(type.bytes[c], c).c_str());
        out += line + std::string(type.bytes[c].sets) + "\n";
    }
    out += "\nRecipe, " + std::string(type.recipeTitle) + ":\n\n" + type.recipe;
    return out;
}

// column must be below type.byteCount: it indexes the type's byte table without a check.
std::string describeByte(const ModuleDescription& type, uint32_t column) {
    const ByteDescription& byte = type.bytes[column];
    std::string out = std::string(type.name()) + "." + columnOf(byte, column) + " (byte " + std::to_string(column) +
                      "): " + byte.sets + "\n";
    out += "  value:    " + std::string(byte.mapping) + "\n";
    if (*byte.unit != '\0') out += "  unit:     " + std::string(byte.unit) + "\n";
    out += "  range:    " + std::string(byte.range) + "\n";
    out += "  neutral:  " + neutralText(byte) + "\n";
    out += "  0xFF:     " + std::string(byte.unchanged) + "\n";
    if (const std::string shown = examples(byte); !shown.empty()) out += "  examples: " + shown + "\n";
    return out;
}

std::string describeMarkdown() {
    // This wording is part of the generated document, so changing it, or a helper's output, means
    // generating the document again.
    std::string out =
        "# Module types\n\n"
        "Generated by `zul describe --markdown` from the module descriptions; a test keeps it equal. Every byte of "
        "every type's parameter row: its column name in song source, what it sets, how the byte becomes a value "
        "(constants as the single-precision floats the engine uses), the range, the neutral byte (the one that "
        "leaves the sound as it is) and what 0xFF does. Example values assume 4562 frames a row at 44100 Hz.\n";
    for (size_t t = 0; t < kel::moduleTypeLimit(); ++t) {
        const ModuleDescription* type = kel::moduleDescription(static_cast<uint8_t>(t));
        if (type == nullptr) continue;
        out += "\n## " + std::to_string(t) + " " + type->name() + "\n\n";
        // Swaps the leading "a" for a capital: "a mono effect" becomes "A mono effect". Every text
        // from kindText must go on starting with "a".
        out += "A" + kindInFull(*type).substr(1) + ": " + type->summary + ". Rows are " + layoutText(*type) + ".";
        if (type->notes != nullptr) out += " " + std::string(type->notes);
        if (isEffect(*type)) out += " " + std::string(kEffectTail);
        out += "\n\n| byte | column | sets | byte b to value | unit | range | neutral | 0xFF |\n";
        out += "|---|---|---|---|---|---|---|---|\n";
        for (uint32_t c = 0; c < type->byteCount; ++c) {
            const ByteDescription& b = type->bytes[c];
            // The descriptions go into the table cells unescaped, so a "|" or a line break in one
            // of them would break its row.
            out += "| " + std::to_string(c) + " | `" + columnOf(b, c) + "` | " + b.sets + " | " + b.mapping + " | " +
                   b.unit + " | " + b.range + " | " + neutralText(b) + " | " + b.unchanged + " |\n";
        }
        out += "\nRecipe, " + std::string(type->recipeTitle) + " (`zul describe " + type->name() +
               "` prints it; the song below builds with `zul build`):\n\n```\n" + recipeSong(*type) + "```\n";
    }
    return out;
}

// A source plays by itself into the master mix. An effect needs something to hear, so the tone
// module comes first and is routed into it; only the effect goes to the master, and the tone is
// heard through it alone.
std::string recipeSong(const ModuleDescription& type) {
    const bool effect = isEffect(type);
    const std::string name = recipeModuleName(type);
    std::string out = "tempo 580\nvolume 32768\n\n";
    if (effect) out += kTone;
    // Rows 1 to 15 of the tone's pattern, with one space fewer from 10 on so that the colons line
    // up. They must directly follow kTone, whose last line is row 0.
    if (effect)
        for (int r = 1; r < 16; ++r) out += (r < 10 ? "     " : "    ") + std::to_string(r) + ": .\n";
    out += std::string(effect ? "\n" : "") + type.recipe + "\n";
    if (effect) out += "route tone -> " + name + "\n";
    out += "route " + name + " -> master pan 0.0\n\n";
    // The track lines and the order line grow together: each track added needs exactly one order
    // entry, in the same sequence. An effect with a pattern ends with the tracks t1 and t2 and the
    // entries "0 0".
    std::string tracks, order = "order\n0:";
    if (effect) {
        tracks += "track t1 tone\n";
        order += " 0";
    }
    if (recipeHasPattern(type)) {
        tracks += "track t" + std::to_string(effect ? 2 : 1) + " " + name + "\n";
        order += " 0";
    }
    return out + tracks + order + " *4\n";
}

}  // namespace zul
