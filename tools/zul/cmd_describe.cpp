// zul describe [TYPE[.COLUMN]] [--markdown]: what every byte of every module
// type's rows does, from the module descriptions.
#include <cstdio>
#include <memory>
#include <string>

#include "tools/zul/commands.h"
#include "tools/song_format/module_columns.h"
#include "tools/song_format/module_docs.h"
#include "tools/session/input_error.h"

namespace zul {

namespace {

// An empty what selects every type.
struct DescribeOptions {
    std::string what;
    bool markdown = false;
};

// Goes from the widest request to the narrowest: Markdown for everything, the list of types, one
// type, then one column.
std::string describe(const DescribeOptions& options) {
    if (options.markdown) {
        if (!options.what.empty()) throw InputError("--markdown describes every type: give no TYPE");
        return describeMarkdown();
    }
    if (options.what.empty()) return describeTypes();
    const size_t dot = options.what.find('.');
    // Without a dot, find() returns npos and substr() takes the whole text. "Chorus.fb" splits
    // into "Chorus" and "fb".
    const std::string typeName = options.what.substr(0, dot);
    const kel::ModuleDescription* type = kel::moduleDescriptionByName(typeName);
    if (type == nullptr) throw InputError("\"" + typeName + "\" is not a module type (" + moduleTypeNames() + ")");
    if (dot == std::string::npos) return describeType(*type);
    const std::string column = options.what.substr(dot + 1);
    const std::optional<uint32_t> c = columnByName(type->code, column);
    // A name can resolve to an index beyond the bytes this type describes, so a found column is
    // also checked against byteCount.
    if (!c || *c >= type->byteCount) {
        std::string names;
        for (uint32_t k = 0; k < type->byteCount; ++k) names += " " + columnName(type->code, k);
        // Each name was added with a space before it; substr(1) drops the first one.
        throw InputError("\"" + column + "\" is not a column of a " + type->name() + " (" + names.substr(1) + ")");
    }
    return describeByte(*type, *c);
}

}  // namespace

void addDescribeCommand(CLI::App& zul) {
    CLI::App* command = zul.add_subcommand("describe", "Show what each byte of a module type's rows does");
    auto options = std::make_shared<DescribeOptions>();
    command->add_option("WHAT", options->what, "TYPE or TYPE.COLUMN, e.g. Chorus or Chorus.fb (default: every type)");
    command->add_flag("--markdown", options->markdown, "Every type in full as Markdown (docs/modules.md)");
    command->callback([options] {
        const std::string text = describe(*options);
        // Output is buffered, so a failed write, such as on a full disk, may show only at the
        // flush. Flushing here still lets it be reported as an error.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
            throw InputError("cannot write to standard output");
    });
}

}  // namespace zul
