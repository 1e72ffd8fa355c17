/*
 * Builds, once, the table of the tool's options, subcommands and texts, and answers lookups in it.
 * The first call of Tool() runs MakeTool(), which gathers Options(), Subcommands() and the prose
 * into one constant object; FindOption, FindSubcommand and NearestSubcommand then search that
 * object. Subcommands refer to options by name, so an option's texts, value check and binding are
 * written in one entry and shared by the subcommands that list it. Nothing is parsed here: an
 * entry's `bind` function, when called with a CLI11 app and a CommandLine, adds the option and
 * ties it to the field that will receive its value.
 */
#include "tools/mirelle/face/OptionTable.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <stdexcept>

#include "tools/mirelle/images/BlendModes.h"
#include "tools/mirelle/sequences/WorkBudget.h"

namespace mirelle::tool {
namespace {

// Walks the enumerators by number, which needs BlendMode's values to run without gaps from 0 to
// BlendModeCount - 1. The list serves twice, as the choices of --blend and as its check, so a mode
// counted there is both offered and accepted.
std::vector<std::string> BlendNameList() {
  std::vector<std::string> names;
  for (int i = 0; i < BlendModeCount; ++i) {
    names.push_back(BlendModeName(BlendMode(i)));
  }
  return names;
}

// Whole numbers in options are decimal digits, without sign or leading
// zero, so that "010" and "0x10" never mean 8 and 16 (CLI11 reads them as
// octal and hexadecimal); the range is said in words.
CLI::Validator DecimalNumber(long long low, long long high,
                             const std::string& meaning) {
  // The lambda captures `low`, `high` and `meaning` by value because the validator outlives this
  // call: CLI11 runs it during the parse, when the caller's temporary string is gone. By CLI11's
  // convention an empty result means the value is accepted, and other text is the error message.
  return CLI::Validator(
      [low, high, meaning](std::string& text) -> std::string {
        // The form is tested on the text before any conversion. A sign, a space or a letter fails
        // the digit search, "007" fails the leading zero test, and "0" alone passes it. An empty
        // text is refused first, which also keeps text[0] from being read on it.
        const bool digits =
            !text.empty() && text.size() <= 18 &&
            text.find_first_not_of("0123456789") == std::string::npos &&
            (text == "0" || text[0] != '0');
        if (digits) {
          // The conversion cannot overflow or throw: at most 18 digits reach it, and
          // 999999999999999999 is below the limit of long long, about 9.22e18. Raising the digit
          // limit past 18 would lose that guarantee.
          const long long value = std::stoll(text);
          // Both ends of the range are included, so with 0 to 255 the texts "0" and "255" pass and
          // "256" falls through to the message.
          if (value >= low && value <= high) return "";
        }
        // A wrong form and a number out of range share this message, so `meaning` has to say both
        // what the number is and its range. For an opacity of 300 it reads: "300" is not an
        // opacity (a decimal number from 0 to 255).
        return "\"" + text + "\" is not " + meaning;
      },
      "");
}

// Checks form and range only, up to 2^31 - 1. Whether a layer or an input of that index exists
// cannot be known from the text, so code that uses the index must still compare it with the real
// count.
CLI::Validator IndexNumber() {
  return DecimalNumber(0, 2147483647,
                       "an index (a decimal number, counted from 0)");
}

// Each occurrence of a repeatable option takes exactly one value.
template <typename T>
CLI::Option* AddRepeatable(CLI::App& app, const std::string& names,
                           std::vector<T>& values, const std::string& help) {
  // CLI11 lets an option bound to a vector swallow the arguments after it. With that turned off,
  // "pack out.mirl --blend normal sky.png" gives --blend the one value "normal" and leaves sky.png
  // to the positional inputs.
  return app.add_option(names, values, help)->allow_extra_args(false);
}

// This string is built during the dynamic initialisation of this source file and read by
// Options(), so Tool() must not be called first from the initialiser of a global in another source
// file. The figures "16384 x 16384" and "32 canvases" in the help texts are typed by hand and need
// editing along with the default constants.
const std::string Pixels = std::to_string(DefaultMaxPixels);

// Entries are aggregates filled by position: name, short name, value name, kind, choices, summary,
// details, bind. The binders capture nothing, as they must to convert to the plain function
// pointer `bind`. They hand CLI11 a reference to a field of `line`, so `line` has to outlive the
// parse. An option that is not given leaves its field as it was, which means the defaults quoted
// in the texts are only words; the effective ones are the fields' initial values. --version and
// --help carry a null `bind`, so test it before calling.
std::vector<OptionEntry> Options() {
  return {
      {"--quiet",
       "-q",
       "",
       ValueKind::None,
       {},
       "Print nothing but errors (no progress, no \"wrote\" lines)",
       "Print nothing but errors: no progress line, no \"wrote\" lines, no "
       "warnings.",
       [](CLI::App& app, const std::string& names, const std::string& help,
          CommandLine& line) { return app.add_flag(names, line.quiet, help); }},
      {"--verbose",
       "-v",
       "",
       ValueKind::None,
       {},
       "Print each step of the work on standard error as it happens, with "
       "its time",
       "Print each step of the work on standard error on a line of its own "
       "as it happens, and how long it took: pack each layer as the save "
       "sequence asks for it, open each layer as it arrives.",
       [](CLI::App& app, const std::string& names, const std::string& help,
          CommandLine& line) {
         // `names` goes to CLI11 unchanged. CLI11 accepts a short and a long spelling together in
         // one string, separated by a comma, as in "-v,--verbose".
         return app.add_flag(names, line.verbose, help);
       }},
      {"--version",
       "",
       "",
       ValueKind::None,
       {},
       "Print the version of the tool and the module",
       "Print the version of the tool and, on Windows, that of the "
       "MirelleFormat.dll next to it, and exit.",
       nullptr},
      {"--help",
       "-h",
       "",
       ValueKind::None,
       {},
       "Print this help message and exit",
       "Print the help of the tool, or of the subcommand it follows, and "
       "exit.",
       nullptr},
      {"--json",
       "",
       "",
       ValueKind::None,
       {},
       "Print one JSON object per file, one per line (JSON Lines)",
       "Print one JSON object per file, one per line (JSON Lines), with null "
       "where no value exists. docs/JSON.md explains every key and "
       "docs/report.schema.json is its JSON Schema.",
       [](CLI::App& app, const std::string& names, const std::string& help,
          CommandLine& line) { return app.add_flag(names, line.json, help); }},
      {"--force",
       "",
       "",
       ValueKind::None,
       {},
       "Replace an existing OUT",
       "Replace an existing output file. Without it an existing file is "
       "kept and the run fails with exit status 3. With flatten and pack it "
       "also allows standard output to be a terminal.",
       [](CLI::App& app, const std::string& names, const std::string& help,
          CommandLine& line) { return app.add_flag(names, line.force, help); }},
      {"--max-pixels",
       "",
       "PIXELS",
       ValueKind::Own,
       {},
       "Refuse canvases of more pixels than this before any work (default " +
           Pixels + ")",
       "Refuse a canvas of more than PIXELS pixels before any layer is "
       "expanded (default " +
           Pixels + ", 16384 x 16384).",
       [](CLI::App& app, const std::string& names, const std::string& help,
          CommandLine& line) {
         // Zero is refused, so it cannot serve as a way to say "no limit". The upper end, 2^62,
         // has 19 digits, and DecimalNumber takes no more than 18, so the largest value that gets
         // through is 999999999999999999.
         return app.add_option(names, line.maxPixels, help)
             ->check(DecimalNumber(1, int64_t(1) << 62,
                                   "a pixel count (a decimal number from 1)"));
       }},
      {"--max-work",
       "",
       "PIXELS",
       ValueKind::Own,
       {},
       "Refuse files whose layers sum to more pixels than this (layers "
       "times canvas) before any work (default " +
           std::to_string(DefaultMaxWork) + ")",
       "Refuse a file whose layers sum to more than PIXELS pixels to expand "
       "or composite (each layer counts a whole canvas; pack counts its "
       "inputs' sizes) before any work (default " +
           std::to_string(DefaultMaxWork) +
           ", 32 canvases of the largest size --max-pixels admits by "
           "default).",
       [](CLI::App& app, const std::string& names, const std::string& help,
          CommandLine& line) {
         // The same check as for --max-pixels, but on a different quantity: the sum over the
         // layers rather than one canvas. By the rule in the help text, ten layers on a canvas of
         // 2400 x 1000 count 2400000 pixels against --max-pixels and 24000000 against --max-work.
         return app.add_option(names, line.maxWork, help)
             ->check(DecimalNumber(1, int64_t(1) << 62,
                                   "a pixel count (a decimal number from 1)"));
       }},
      {"--keep-layers",
       "",
       "",
       ValueKind::None,
       {},
       ".ora to .mirl: keep every layer (groups flattened in place, "
       "operations the format lacks drawn as normal) instead of merging to "
       "keep the look",
       "With an .ora input, keep every layer: groups are flattened in place "
       "and operations a Mirelle file cannot hold are drawn as normal, with "
       "a warning for each change of look. Without it, an isolated group "
       "becomes one layer and such an operation is composited with what "
       "lies beneath it, so that the picture looks as in the painting "
       "program.",
       [](CLI::App& app, const std::string& names, const std::string& help,
          CommandLine& line) {
         // Of the subcommands, convert alone lists this option, and it bears on the direction from
         // .ora to .mirl.
         return app.add_flag(names, line.keepLayers, help);
       }},
      {"--layer",
       "",
       "INDEX",
       ValueKind::Own,
       {},
       "Export only the layer of this index (from 0)",
       "Export only the layer of this index, counted from 0 at the bottom.",
       [](CLI::App& app, const std::string& names, const std::string& help,
          CommandLine& line) {
         // Bound with plain add_option and not AddRepeatable, since export takes a single layer
         // here. The check proves a well-formed index, not that the file has such a layer.
         return app.add_option(names, line.layer, help)->check(IndexNumber());
       }},
      {"--name",
       "",
       "NAME",
       ValueKind::Own,
       {},
       "Layer name, one per input in order (default: the PNG's file name "
       "without extension)",
       "The name of a layer; repeated, the names apply to the inputs in "
       "order. A layer without one takes its PNG's file name without the "
       "extension.",
       [](CLI::App& app, const std::string& names, const std::string& help,
          CommandLine& line) {
         // No check is attached, so a name may hold any text; what uses it must cope with that.
         // Names pair with inputs by position: to name the second PNG, the first needs a --name
         // before it.
         return AddRepeatable(app, names, line.names, help);
       }},
      {"--opacity",
       "",
       "0-255",
       ValueKind::Own,
       {},
       "Layer opacity 0-255, one per input in order (default 255)",
       "The opacity of a layer from 0 to 255; repeated, the values apply to "
       "the inputs in order (default 255).",
       [](CLI::App& app, const std::string& names, const std::string& help,
          CommandLine& line) {
         // CLI11 runs the check on each value of the vector, so "--opacity 255 --opacity 300"
         // fails on the second one. As with names, the values pair with the inputs by position.
         return AddRepeatable(app, names, line.opacities, help)
             ->check(DecimalNumber(
                 0, 255, "an opacity (a decimal number from 0 to 255)"));
       }},
      {"--blend", "", "MODE", ValueKind::Choice, BlendNameList(),
       "Blend mode, one per input in order (default normal): " +
           BlendModeNames(),
       "The blend mode of a layer; repeated, the modes apply to the inputs "
       "in order (default normal). MODE is one of " +
           BlendModeNames() + ".",
       [](CLI::App& app, const std::string& names, const std::string& help,
          CommandLine& line) {
         // The list is built again here because the lambda may not capture the entry's own
         // `choices`; both come from BlendNameList(), so they agree. IsMember is used without a
         // filter and compares exactly, letter case included.
         return AddRepeatable(app, names, line.blends, help)
             ->check(CLI::IsMember(BlendNameList()));
       }},
      {"--hidden",
       "",
       "INDEX",
       ValueKind::Own,
       {},
       "Index (from 0) of an input whose layer is hidden; repeatable",
       "Hide the layer of the input of this index, counted from 0; "
       "repeatable.",
       [](CLI::App& app, const std::string& names, const std::string& help,
          CommandLine& line) {
         // Unlike --name, --opacity and --blend, the values are themselves the indexes of inputs,
         // so their order carries no pairing: "--hidden 2" alone concerns the third input.
         return AddRepeatable(app, names, line.hidden, help)
             ->check(IndexNumber());
       }},
      {"--size",
       "",
       "N",
       ValueKind::Own,
       {},
       "The longest side at most (default 256)",
       "The longest side of the thumbnail at most, from 1 to 4096 (default "
       "256); a smaller image is never enlarged.",
       [](CLI::App& app, const std::string& names, const std::string& help,
          CommandLine& line) {
         // The bounds 1 and 4096 stand in the check, in its message and in the details text above;
         // change them together.
         return app.add_option(names, line.size, help)
             ->check(DecimalNumber(1, 4096,
                                   "a size (a decimal number from 1 to 4096)"));
       }},
  };
}

// Positionals, bound to the field of the command line that holds them.
CLI::Option* BindFiles(CLI::App& app, const std::string& name,
                       const std::string& help, CommandLine& line) {
  // Bound to a list, so one or more files are taken, and required() makes a call without a file a
  // usage error. The other three binders differ in the field they fill; a positional entry's
  // `many` should be true exactly where the field is a list, as for `files` and `inputs`.
  return app.add_option(name, line.files, help)->required();
}
CLI::Option* BindInput(CLI::App& app, const std::string& name,
                       const std::string& help, CommandLine& line) {
  // A single input, used by export, flatten, convert and thumbnail. It has its own field, apart
  // from the list that info and open fill.
  return app.add_option(name, line.input, help)->required();
}
CLI::Option* BindOutput(CLI::App& app, const std::string& name,
                        const std::string& help, CommandLine& line) {
  // `output` holds a file for most subcommands but the folder DIR for export, so code reading it
  // has to know which subcommand ran.
  return app.add_option(name, line.output, help)->required();
}
CLI::Option* BindInputs(CLI::App& app, const std::string& name,
                        const std::string& help, CommandLine& line) {
  // Used by pack alone, where it follows OUT: CLI11 fills positionals in the order they were
  // added, so the first word becomes the output and this list takes the rest.
  return app.add_option(name, line.inputs, help)->required();
}

// Used twice by flatten, as its footer and at the end of its description. The description wraps it
// in std::string because a literal and a char pointer cannot be joined with +. In the formulas b
// is the backdrop and s the source, both from 0 to 1: with b = 0.7 and s = 0.6 linear dodge gives
// min(1, 1.3) = 1, and with b = 0.3 and s = 0.5 subtract gives max(0, -0.2) = 0.
const char* const FlattenFooter =
    "The visible layers are composited with the first layer of the file at "
    "the bottom; each layer's opacity scales its transparency, then its blend "
    "mode (normal, darken, multiply, lighten, screen, linear dodge, overlay, "
    "difference, subtract: the separable formulas of W3C Compositing and "
    "Blending Level 1; linear dodge min(1, b + s), subtract max(0, b - s)) "
    "and source-over compositing apply, each layer in floating point as it "
    "arrives onto one canvas of 16 bits per sample, rounded once to 8 bits. "
    "A layer whose blend key is none of these is composited as "
    "normal; info marks it. The PNG is written for speed (the Paeth filter "
    "on every row, zlib's run-length strategy).";

// Shared by convert's footer and description in the same way. The modes are written out by hand
// here and in FlattenFooter, while --blend takes its list from BlendModeNames(), so adding a mode
// means editing both footers.
const char* const ConvertFooter =
    "Blend modes and OpenRaster composite operations: normal svg:src-over, "
    "darken svg:darken, multiply svg:multiply, lighten svg:lighten, screen "
    "svg:screen, linear dodge svg:plus, overlay svg:overlay, difference "
    "svg:difference, subtract krita:subtract (no standard operation; "
    "Krita's name). Another operation on input is merged to keep the look, "
    "or with --keep-layers taken as normal, with a warning. Opacity is kept "
    "as 0-255.";

// Fields go by position: name, enumerator, summary, description, positionals, options, footer,
// examples. The order of the positionals is the order of the words on the command line. An option
// pairs a name with a summary, where "" falls back to the option's own text; --force for export
// says "Replace existing files" instead. The compiler does not check these names: a misspelt one
// shows up only when FindOption throws for it.
std::vector<SubcommandEntry> Subcommands() {
  // One entry copied into both export and flatten, so a change of its text or binder reaches the
  // two together.
  const PositionalEntry mirlInput{"FILE",
                                  "The .mirl file (- for standard input)",
                                  ValueKind::File, false, BindInput};
  return {
      {"info",
       Subcommand::Info,
       "Read FILE with the module's own reader (the code ReadStart runs) and "
       "print its verdict: the canvas, one line per layer (name, visibility, "
       "opacity, blend mode, rectangle, compressed size) and the file's "
       "chunks. No pixel block is expanded: export and flatten expand them",
       "Read each FILE with the module's own reader and description parser "
       "(the code the open sequence runs first), so that its verdict on a "
       "file is the editor's, and print the canvas, one line per layer "
       "(name, visibility, opacity 0-255, blend mode, rectangle and "
       "compressed size of its block) and the file's chunks in file order, "
       "unknown ones included. No pixel block is expanded: the cost is "
       "reading the file.\n\n"
       "On a damaged file it prints the module's message and result code, "
       "what the reader had taken when it stopped and the chunks as far as "
       "the file goes. Several files are reported in turn; the exit status "
       "is the highest of theirs.",
       {{"FILE",
         "The .mirl files (- for standard input), each reported in "
         "turn",
         ValueKind::File, true, BindFiles}},
       {{"--json", ""}},
       "",
       {{"mirelle info sample.mirl", "The canvas, the layers and the chunks."},
        {"mirelle info --json *.mirl > reports.jsonl",
         "One JSON line per file."}}},
      {"open",
       Subcommand::Open,
       "Open FILE as the editor does, through the module's open sequence (on "
       "Windows the MirelleFormat.dll next to the tool), and print what the "
       "editor received: canvas, mode, depth, planes, colour profile and one "
       "line per layer",
       "Open each FILE as the editor does, through the module's open "
       "sequence (on Windows the MirelleFormat.dll next to the tool), and "
       "print what the editor received: the canvas with mode, depth and "
       "planes, the colour profile, one line per layer, and whether the "
       "module gave back every buffer and handle. Each layer is taken as the "
       "module hands it over and none is kept.",
       {{"FILE", "The .mirl files (- for standard input), each opened in turn",
         ValueKind::File, true, BindFiles}},
       {{"--json", ""}, {"--max-pixels", ""}, {"--max-work", ""}},
       "",
       {{"mirelle open --json sample.mirl",
         "What the editor received, as one JSON line."}}},
      {"export",
       Subcommand::Export,
       "Write layers as 8-bit RGBA PNG files of the canvas size (the pixels "
       "the editor receives) into DIR, named INDEX-NAME.png with a file-safe "
       "form of the layer's name",
       "Write each layer, or the one of --layer, as an 8-bit RGBA PNG of the "
       "canvas size into DIR (made if missing): the pixels the editor "
       "receives. File names are the index and the layer's name reduced to "
       "ASCII letters, digits, -, _ and ., so that no name can reach outside "
       "DIR; the tool never writes them through a link. Each layer is "
       "written as it arrives.",
       {mirlInput,
        {"DIR", "Output folder (made if missing)", ValueKind::Folder, false,
         BindOutput}},
       {{"--layer", ""},
        {"--force", "Replace existing files"},
        {"--max-pixels", ""},
        {"--max-work", ""}},
       "",
       {{"mirelle export sample.mirl layers",
         "layers/00-Sky_Sea.png, layers/01-Sun.png, ..."}}},
      {"flatten",
       Subcommand::Flatten,
       "Composite the visible layers of FILE into one RGBA PNG",
       "Composite the visible layers of FILE into one 8-bit RGBA PNG, the "
       "first layer of the file at the bottom. " +
           std::string(FlattenFooter),
       {mirlInput,
        {"OUT", "The PNG file to write (- for standard output)",
         ValueKind::File, false, BindOutput}},
       {{"--force",
         "Replace an existing OUT; write to standard output also "
         "when it is a terminal"},
        {"--max-pixels", ""},
        {"--max-work", ""}},
       FlattenFooter,
       {{"mirelle flatten sample.mirl sample.png", "The picture as one PNG."},
        {"mirelle flatten sample.mirl - | display", "Through a pipe."}}},
      {"pack",
       Subcommand::Pack,
       "Build a .mirl from PNG files through the module's save sequence: one "
       "8-bit RGBA layer per PNG, the first at the bottom, on a canvas as "
       "wide as the widest input and as tall as the tallest (smaller inputs "
       "at the top left)",
       "Build a .mirl from PNG files through the module's save sequence, so "
       "that the module's writer makes the file: one 8-bit RGBA layer per "
       "PNG (grey, palette and 16-bit PNGs are converted), the first PNG at "
       "the bottom, on a canvas as wide as the widest input and as tall as "
       "the tallest; smaller inputs sit at its top left.",
       {{"OUT", "The .mirl file to write (- for standard output)",
         ValueKind::File, false, BindOutput},
        {"PNG", "Input PNG files, in layer order (- for standard input)",
         ValueKind::File, true, BindInputs}},
       {{"--name", ""},
        {"--opacity", ""},
        {"--blend", ""},
        {"--hidden", ""},
        {"--force",
         "Replace an existing OUT; write to standard output also "
         "when it is a terminal"},
        {"--max-pixels", ""},
        {"--max-work", ""}},
       "",
       {{"mirelle pack out.mirl sky.png sun.png --blend normal --blend screen",
         "Two layers, the second screened."}}},
      {"demo",
       Subcommand::Demo,
       "Save the built-in sample document to OUT through the save sequence, "
       "reopen it through the open sequence and print what the editor "
       "received, compared with what was saved",
       "Save the built-in sample document (2400 x 1000, four layers, one "
       "mask) to OUT through the save sequence, reopen it through the open "
       "sequence and print what the editor received, compared with what was "
       "saved.",
       {{"OUT", "The .mirl file to write", ValueKind::File, false, BindOutput}},
       {{"--force", "Replace an existing OUT"}},
       "",
       {{"mirelle demo demo.mirl", "The round trip of the sample."}}},
      {"convert",
       Subcommand::Convert,
       "Convert between Mirelle and OpenRaster by the files' extensions: "
       ".mirl to .ora through the module's open sequence (each layer a PNG "
       "with its name, visibility, opacity and composite operation; the "
       "flattened image and a thumbnail), .ora to .mirl through the module's "
       "save sequence (layers placed by their offsets, groups and operations "
       "the format cannot hold merged to keep the look)",
       "Convert between Mirelle and OpenRaster (.ora), chosen by the two "
       "extensions. A .mirl becomes an archive of one PNG of the canvas size "
       "per layer, taken one at a time through the open sequence, with "
       "stack.xml carrying each layer's name, visibility, opacity and "
       "composite operation, the flattened image and a thumbnail. An .ora "
       "becomes a .mirl through the save sequence: each layer placed by its "
       "offsets on the image, hidden layers kept hidden, opacities kept as "
       "0-255. What a Mirelle file cannot hold is merged into as few layers "
       "as keep the look, each merge named in a warning: an isolated group "
       "(isolation=\"isolate\", an opacity below 1 or an operation other "
       "than svg:src-over) becomes one layer, its composite; other groups "
       "pass through; a layer whose operation has no blend mode here "
       "(color-burn, soft-light, hue, dst-out and the like) is composited "
       "with what lies beneath it by the W3C formulas. Text and vector "
       "layers are skipped with a warning; PNG samples are taken as stored, "
       "whatever their gamma chunk.\n\n" +
           std::string(ConvertFooter) +
           "\n\n"
           "Archives are checked before anything is inflated: names that "
           "would leave the archive's folder, absolute names and duplicates "
           "are refused, and so are too many entries, too large ones and too "
           "deep stacks.",
       {{"IN", "The .mirl or .ora file (- for standard input)", ValueKind::File,
         false, BindInput},
        {"OUT", "The .ora or .mirl file to write (- for standard output)",
         ValueKind::File, false, BindOutput}},
       {{"--keep-layers", ""},
        {"--force", ""},
        {"--max-pixels", ""},
        {"--max-work", ""}},
       ConvertFooter,
       {{"mirelle convert sample.mirl sample.ora", "For Krita or MyPaint."},
        {"mirelle convert painting.ora painting.mirl", "And back."}}},
      {"thumbnail",
       Subcommand::Thumbnail,
       "Write the flattened image of FILE scaled to fit SIZE pixels a side "
       "(never enlarged) as a PNG, for file managers",
       "Write the flattened image of FILE scaled to fit --size pixels a "
       "side as a PNG, each target pixel the average of those it covers, "
       "never enlarged: for file managers, whose thumbnailer entry runs it.",
       {{"FILE", "The .mirl file (- for standard input)", ValueKind::File,
         false, BindInput},
        {"OUT", "The PNG file to write (- for standard output)",
         ValueKind::File, false, BindOutput}},
       {{"--size", ""},
        {"--force", ""},
        {"--max-pixels", ""},
        {"--max-work", ""}},
       "",
       {{"mirelle thumbnail sample.mirl preview.png --size 128",
         "At most 128 pixels a side."}}},
  };
}

// Adjacent string literals join without a separator, so each line of prose must end in its own
// space or the words run together. Paragraphs are parted by a blank line, written as two newlines.
ToolTable MakeTool() {
  ToolTable tool;
  tool.summary =
      "mirelle: inspect, export, flatten and build Mirelle (.mirl) files "
      "with the Mirelle format module, driven as the Velder editor drives "
      "it.";
  tool.description =
      "mirelle works on the Mirelle format module's own code: open, export, "
      "flatten, pack, convert, thumbnail and demo drive it through its entry "
      "point with a test editor exactly as the Velder editor does (the open "
      "and save sequences), and info calls the module's reader directly, so "
      "that its verdict on a file is the editor's. On Windows, mirelle.exe "
      "loads the MirelleFormat.dll next to it for the sequences.\n\n"
      "In pipelines, - is standard input for every input (at most one - a "
      "call) and standard output for the PNG or .mirl written, which appears "
      "only when complete and never on a terminal unless --force. Pipes and "
      "/dev/stdin are read to their end like -. Standard output carries only "
      "the report or the output asked for; \"wrote\" lines, warnings, "
      "progress and errors go to standard error. When standard error is a "
      "terminal and the work takes more than a second, a progress line "
      "there counts the layers.\n\n"
      "Names in text output have every control and bidirectional character "
      "escaped; numbers in options are decimal.";
  tool.options = Options();
  // These names must match entries of Options(). No subcommand lists any of the four in its own
  // options, and a new global option should be kept out of those lists too, so that it is not
  // declared twice on one level.
  tool.globalOptions = {"--help", "--version", "--quiet", "--verbose"};
  tool.subcommands = Subcommands();
  // The codes are prose only; changing a code the tool returns means changing this text as well.
  // With several files, info returns the highest: statuses 0, 1 and 0 end in 1.
  tool.exitStatus =
      "0 success; 1 the file is damaged or the module refused it (its "
      "message is printed); 2 usage error; 3 an output could not be written "
      "(the reason is printed), a report that cannot be written to standard "
      "output included. A closed pipe ends the tool by SIGPIPE without a "
      "word, as cat and grep do.";
  tool.outputs =
      "An output appears only when complete; an existing file is kept unless "
      "--force, a target that is not a regular file is refused, a link to a "
      "file is written through.";
  tool.environment =
      "TMPDIR: where a spooled standard input and our editor's temporary "
      "files go (default /tmp). Outputs are first written in the folder of "
      "their target.";
  tool.files =
      "/usr/share/thumbnailers/mirelle.thumbnailer: the thumbnailer entry "
      "that runs mirelle thumbnail for application/x-mirelle.\n\n"
      "/usr/share/mime/packages/mirelle.xml: the MIME type of .mirl files.\n\n"
      "/usr/share/bash-completion/completions/mirelle: the bash "
      "completion.\n\n"
      "MirelleFormat.dll (Windows): the module, loaded from the folder of "
      "mirelle.exe.";
  tool.seeAlso =
      "The project's README.md, docs/TOOL.md, docs/JSON.md and "
      "docs/INTEROP.md (how Krita and MyPaint read the same OpenRaster "
      "files); krita(1), mypaint(1).";
  return tool;
}

}  // namespace

// The local static is built on the first call, and the language makes that initialisation happen
// once even if threads race for it. The table is constant afterwards and lives until the program
// ends, so references and pointers into it may be kept.
const ToolTable& Tool() {
  static const ToolTable tool = MakeTool();
  return tool;
}

// Compares the long name with its dashes: "--quiet" is found, while "quiet" and "-q" throw. Pass
// names that come from the table, not words typed by the user, since a miss is reported as a
// programming error.
const OptionEntry& FindOption(const std::string& name) {
  for (const OptionEntry& option : Tool().options) {
    if (option.name == name) return option;
  }
  throw std::logic_error("no option " + name + " in the table");
}

// The match is exact, letter case included, and a miss is an ordinary result here, in contrast to
// FindOption. The pointer leads into the static table; the caller must not delete it.
const SubcommandEntry* FindSubcommand(const std::string& name) {
  for (const SubcommandEntry& subcommand : Tool().subcommands) {
    if (subcommand.name == name) return &subcommand;
  }
  return nullptr;
}

namespace {

// Counts the fewest insertions, deletions and replacements that turn `a` into `b`, keeping one row
// of the usual matrix instead of all of it. Two swapped letters cost two: "pakc" is 2 away from
// "pack". If either string is empty, the result is the length of the other.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  // Row zero: making the first j characters of `b` from nothing takes j insertions.
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // When round i starts, row[j] still holds the distance from the first i - 1 characters of `a`
    // to the first j of `b`. The old row[0] must be saved before the next line overwrites it with
    // i, the cost of deleting i characters.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The old row[j] is the diagonal neighbour of the next column, so it is set aside before
      // being overwritten.
      const size_t above = row[j];
      // The three candidates are deleting a[i - 1], inserting b[j - 1], and replacing one by the
      // other, which is free when they are equal. For "ab" and "b" the row starts as 0 1, becomes
      // 1 1 after 'a' and 2 1 after 'b', so the distance is 1.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

// Scores the word against each subcommand and keeps the lowest score below 3. "flaten" yields
// "flatten" at distance 1, and "xyz" yields "". The comparison respects letter case.
std::string NearestSubcommand(const std::string& word) {
  std::string nearest;
  size_t best = 3;  // at most two edits away
  for (const SubcommandEntry& subcommand : Tool().subcommands) {
    // A prefix scores 1 however much is left to type: "exp" is 3 edits from "export" and would
    // otherwise miss the limit. The test for an empty word in the next step is needed because an
    // empty string is a prefix of every name; without it the first entry, "info", would be
    // suggested for no input at all.
    size_t distance = EditDistance(word, subcommand.name);
    // "exp" is one step from "export".
    if (!word.empty() && subcommand.name.rfind(word, 0) == 0) distance = 1;
    // The strict comparison lets the earlier table entry win a tie: "opmo" is 2 edits from both
    // "open" and "demo", and "open" is returned. Reordering Subcommands() can therefore change a
    // suggestion.
    if (distance < best) {
      best = distance;
      nearest = subcommand.name;
    }
  }
  return nearest;
}

}  // namespace mirelle::tool
