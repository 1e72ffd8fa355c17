#include "tools/mirelle/face/Arguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>

#include "tools/mirelle/images/BlendModes.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/face/Version.h"

namespace mirelle::tool {
namespace {

std::vector<std::string> BlendNameList() {
  std::vector<std::string> names;
  for (int i = 0; i < BlendModeCount; ++i) {
    names.push_back(BlendModeName(BlendMode(i)));
  }
  return names;
}

const char* const Footer =
    "Exit status: 0 success; 1 the file is damaged or the module refused it "
    "(its message is printed); 2 usage error; 3 an output could not be "
    "written (the reason is printed).\nAn output appears only when complete; "
    "an existing file is kept unless --force, a target that is not a regular "
    "file is refused, a link to a file is written through.\n";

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
    "on every row, zlib's run-length strategy).\n";

// Whole numbers in options are decimal digits, without sign or leading
// zero, so that "010" and "0x10" never mean 8 and 16 (CLI11 reads them as
// octal and hexadecimal); the range is said in words.
CLI::Validator DecimalNumber(long long low, long long high,
                             const std::string& meaning) {
  return CLI::Validator(
      [low, high, meaning](std::string& text) -> std::string {
        const bool digits =
            !text.empty() && text.size() <= 18 &&
            text.find_first_not_of("0123456789") == std::string::npos &&
            (text == "0" || text[0] != '0');
        if (digits) {
          const long long value = std::stoll(text);
          if (value >= low && value <= high) return "";
        }
        return "\"" + text + "\" is not " + meaning;
      },
      "");
}

const long long MaxIndex = 2147483647;

CLI::Validator IndexNumber() {
  return DecimalNumber(0, MaxIndex,
                       "an index (a decimal number, counted from 0)");
}

// Usage errors begin like every other message of the tool.
std::string PrefixedFailure(const CLI::App* app, const CLI::Error& error) {
  return "mirelle: " + CLI::FailureMessage::simple(app, error);
}

const char* const ConvertFooter =
    "Blend modes and OpenRaster composite operations: normal svg:src-over, "
    "darken svg:darken, multiply svg:multiply, lighten svg:lighten, screen "
    "svg:screen, linear dodge svg:plus, overlay svg:overlay, difference "
    "svg:difference, subtract krita:subtract (no standard operation; "
    "Krita's name). Another operation on input is taken as normal, with a "
    "warning. Opacity is kept as 0-255.\n";

// Each occurrence of a repeatable option takes exactly one value.
template <typename T>
CLI::Option* AddRepeatable(CLI::App* app, const std::string& name,
                           std::vector<T>& values, const std::string& help) {
  return app->add_option(name, values, help)->allow_extra_args(false);
}

// --quiet and --verbose on the tool and on each subcommand, before or after
// the others.
void AddQuiet(CLI::App* app, CommandLine& line) {
  app->add_flag("--quiet,-q", line.quiet,
                "Print nothing but errors (no progress, no \"wrote\" lines)");
  app->add_flag("--verbose,-v", line.verbose,
                "Print each step of the work on standard error as it "
                "happens, with its time");
}

// Standard input can be read once: at most one "-" among the inputs.
std::string CheckStandardInput(const CommandLine& line) {
  std::vector<std::string> inputs = line.files;
  inputs.insert(inputs.end(), line.inputs.begin(), line.inputs.end());
  if (line.files.empty()) inputs.push_back(line.input);
  if (std::count(inputs.begin(), inputs.end(), "-") > 1) {
    return "- (standard input) can be read only once";
  }
  return "";
}

// --max-pixels on the subcommands that work on a canvas.
void AddMaxPixels(CLI::App* app, int64_t& maxPixels) {
  app->add_option("--max-pixels", maxPixels,
                  "Refuse canvases of more pixels than this before any work "
                  "(default " +
                      std::to_string(DefaultMaxPixels) + ")")
      ->check(DecimalNumber(1, int64_t(1) << 62,
                            "a pixel count (a decimal number from 1)"));
}

// Usage errors found after parsing; "" when there are none.
std::string CheckPack(const CommandLine& line) {
  const size_t inputs = line.inputs.size();
  if (line.names.size() > inputs) return "more --name options than inputs";
  if (line.opacities.size() > inputs) {
    return "more --opacity options than inputs";
  }
  if (line.blends.size() > inputs) return "more --blend options than inputs";
  for (int index : line.hidden) {
    if (size_t(index) >= inputs) {
      return "--hidden " + std::to_string(index) + ": there are only " +
             std::to_string(inputs) + " inputs (counted from 0)";
    }
  }
  return "";
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& args,
                               std::ostream& out, std::ostream& err) {
  ParsedArguments parsed;
  CommandLine& line = parsed.commandLine;

  CLI::App app{
      "mirelle: inspect, export, flatten and build Mirelle (.mirl) files "
      "with the Mirelle format module, driven as the Velder editor drives it.",
      "mirelle"};
  // Paths may begin with '/' on every system (Wine passes Unix paths), so
  // "/x" is never an option; set before the subcommands, which inherit it.
  app.allow_windows_style_options(false);
  app.require_subcommand(1);
  app.set_version_flag("--version", VersionText(),
                       "Print the version of the tool and the module");
  app.footer(Footer);
  app.failure_message(PrefixedFailure);
  AddQuiet(&app, line);

  CLI::App* info = app.add_subcommand(
      "info",
      "Read FILE with the module's own reader (the code ReadStart runs) "
      "and print its verdict: the canvas, one line per layer (name, "
      "visibility, opacity, blend mode, rectangle, compressed size) and the "
      "file's chunks. No pixel block is expanded: export and flatten "
      "expand them");
  info->add_option("FILE", line.files,
                   "The .mirl files (- for standard input), each reported in "
                   "turn")
      ->required();
  info->add_flag("--json", line.json,
                 "Print one JSON object per file, one per line (JSON Lines)");
  AddQuiet(info, line);

  CLI::App* opener = app.add_subcommand(
      "open",
      "Open FILE as the editor does, through the module's open sequence "
      "(on Windows the MirelleFormat.dll next to the tool), and print what "
      "the editor received: canvas, mode, depth, planes, colour profile and "
      "one line per layer");
  opener
      ->add_option("FILE", line.files,
                   "The .mirl files (- for standard input), each opened in "
                   "turn")
      ->required();
  opener->add_flag("--json", line.json,
                   "Print one JSON object per file, one per line (JSON Lines)");
  AddMaxPixels(opener, line.maxPixels);
  AddQuiet(opener, line);

  CLI::App* exporter = app.add_subcommand(
      "export",
      "Write layers as 8-bit RGBA PNG files of the canvas size "
      "(the pixels the editor receives) into DIR, named "
      "INDEX-NAME.png with a file-safe form of the layer's name");
  exporter
      ->add_option("FILE", line.input, "The .mirl file (- for standard input)")
      ->required();
  exporter->add_option("DIR", line.output, "Output folder (made if missing)")
      ->required();
  exporter
      ->add_option("--layer", line.layer,
                   "Export only the layer of this index (from 0)")
      ->check(IndexNumber());
  exporter->add_flag("--force", line.force, "Replace existing files");
  AddMaxPixels(exporter, line.maxPixels);
  AddQuiet(exporter, line);

  CLI::App* flatten = app.add_subcommand(
      "flatten", "Composite the visible layers of FILE into one RGBA PNG");
  flatten
      ->add_option("FILE", line.input, "The .mirl file (- for standard input)")
      ->required();
  flatten
      ->add_option("OUT", line.output,
                   "The PNG file to write (- for standard output)")
      ->required();
  flatten->add_flag("--force", line.force,
                    "Replace an existing OUT; write to standard output also "
                    "when it is a terminal");
  AddMaxPixels(flatten, line.maxPixels);
  AddQuiet(flatten, line);
  flatten->footer(FlattenFooter);

  CLI::App* pack = app.add_subcommand(
      "pack",
      "Build a .mirl from PNG files through the module's save "
      "sequence: one 8-bit RGBA layer per PNG, the first at the "
      "bottom, on a canvas as wide as the widest input and as tall as "
      "the tallest (smaller inputs at the top left)");
  pack->add_option("OUT", line.output,
                   "The .mirl file to write (- for standard output)")
      ->required();
  pack->add_option("PNG", line.inputs,
                   "Input PNG files, in layer order (- for standard input)")
      ->required();
  AddRepeatable(pack, "--name", line.names,
                "Layer name, one per input in order (default: the PNG's "
                "file name without extension)");
  AddRepeatable(pack, "--opacity", line.opacities,
                "Layer opacity 0-255, one per input in order (default 255)")
      ->check(
          DecimalNumber(0, 255, "an opacity (a decimal number from 0 to 255)"));
  AddRepeatable(pack, "--blend", line.blends,
                "Blend mode, one per input in order (default normal): " +
                    BlendModeNames())
      ->check(CLI::IsMember(BlendNameList()));
  AddRepeatable(pack, "--hidden", line.hidden,
                "Index (from 0) of an input whose layer is hidden; "
                "repeatable")
      ->check(IndexNumber());
  pack->add_flag("--force", line.force,
                 "Replace an existing OUT; write to standard output also "
                 "when it is a terminal");
  AddMaxPixels(pack, line.maxPixels);
  AddQuiet(pack, line);

  CLI::App* demo = app.add_subcommand(
      "demo",
      "Save the built-in sample document to OUT through the save "
      "sequence, reopen it through the open sequence and print what "
      "the editor received, compared with what was saved");
  demo->add_option("OUT", line.output, "The .mirl file to write (replaced)")
      ->required();
  AddQuiet(demo, line);

  CLI::App* convert = app.add_subcommand(
      "convert",
      "Convert between Mirelle and OpenRaster by the files' extensions: "
      ".mirl to .ora through the module's open sequence (each layer a PNG "
      "with its name, visibility, opacity and composite operation; the "
      "flattened image and a thumbnail), .ora to .mirl through the module's "
      "save sequence (layers placed by their offsets, groups and operations "
      "the format cannot hold merged to keep the look)");
  convert->add_option("IN", line.input, "The .mirl or .ora file")->required();
  convert->add_option("OUT", line.output, "The .ora or .mirl file to write")
      ->required();
  convert->add_flag("--force", line.force, "Replace an existing OUT");
  convert->add_flag(
      "--keep-layers", line.keepLayers,
      ".ora to .mirl: keep every layer (groups flattened in place, operations "
      "the format lacks drawn as normal) instead of merging to keep the look");
  AddMaxPixels(convert, line.maxPixels);
  AddQuiet(convert, line);
  convert->footer(ConvertFooter);

  CLI::App* thumbnail = app.add_subcommand(
      "thumbnail",
      "Write the flattened image of FILE scaled to fit SIZE pixels a side "
      "(never enlarged) as a PNG, for file managers");
  thumbnail->add_option("FILE", line.input, "The .mirl file")->required();
  thumbnail->add_option("OUT", line.output, "The PNG file to write")
      ->required();
  thumbnail->add_option("--size", line.size, "The longest side at most")
      ->check(
          DecimalNumber(1, 4096, "a size (a decimal number from 1 to 4096)"))
      ->capture_default_str();
  thumbnail->add_flag("--force", line.force, "Replace an existing OUT");
  AddMaxPixels(thumbnail, line.maxPixels);
  AddQuiet(thumbnail, line);

  try {
    // CLI11 consumes a vector from its back.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error, out, err);
    parsed.exitCode = code == 0 ? ExitSuccess : ExitUsage;
    return parsed;
  }

  if (info->parsed()) line.subcommand = Subcommand::Info;
  if (opener->parsed()) line.subcommand = Subcommand::Open;
  if (exporter->parsed()) line.subcommand = Subcommand::Export;
  if (flatten->parsed()) line.subcommand = Subcommand::Flatten;
  if (pack->parsed()) line.subcommand = Subcommand::Pack;
  if (demo->parsed()) line.subcommand = Subcommand::Demo;
  if (convert->parsed()) line.subcommand = Subcommand::Convert;
  if (thumbnail->parsed()) line.subcommand = Subcommand::Thumbnail;

  if (!line.files.empty()) line.input = line.files.front();
  std::string problem = CheckStandardInput(line);
  if (problem.empty() && line.subcommand == Subcommand::Pack) {
    problem = CheckPack(line);
  }
  if (!problem.empty()) {
    err << "mirelle: " << problem
        << "\nRun with --help for more information.\n";
    parsed.exitCode = ExitUsage;
    return parsed;
  }
  parsed.proceed = true;
  return parsed;
}

}  // namespace mirelle::tool
