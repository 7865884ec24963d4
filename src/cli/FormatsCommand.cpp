/*
 * Prints the output formats and their presets, either as an indented list for people or as
 * tab-separated lines for scripts. The registration object ties the command's name to RunFormats,
 * which parses the arguments, loads the catalogue, gathers the listing in one string and writes it
 * once. A catalogue marked as modified is saved after that. The exit status is 1 when the
 * catalogue cannot be loaded or saved and 2 for bad arguments.
 */
#include "CliCommand.h"
#include "CliParser.h"

#include "catalog/MediaCategory.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/MediaTypes.h"

#include <QDir>

namespace {

// A preset without a label goes by its record name. With the label "High" and isDefault set, the
// line starts "    High (default): ".
QString PresetLine(const CMediaFormat& format, const CMediaPreset& preset, bool isDefault)
{
  QString label = GetPresetLabel(preset, false);
  if (label.isEmpty())
    label = preset.record.name;
  if (isDefault)
    label += QStringLiteral(" (default)");
  // Both values go in through one arg call, so a "%2" inside a label is not taken for a
  // placeholder.
  return QStringLiteral("    %1: %2\n").arg(label, format.GetPresetSummary(preset));
}

int RunFormats(const QStringList& args)
{
  CCliParser parser(QStringLiteral("formats [options]"),
                    QStringLiteral("Lists the output formats and presets as the Convert page offers them."));
  parser.AddOption(QCommandLineOption(QStringLiteral("all"), QStringLiteral("List the hidden formats too.")));
  parser.AddOption(QCommandLineOption(
      QStringLiteral("names"),
      QStringLiteral("One \"KEY<tab>PRESET\" line per preset, as --format and --preset take them.")));
  QString error;
  switch (parser.Parse(args, error)) {
    case CliParseResult::HelpShown:
      return 0;
    case CliParseResult::Failed:
      CliErr(QStringLiteral("tessaly-cli formats: %1\n%2").arg(CliShown(error), parser.UsageLine()));
      return 2;
    case CliParseResult::Parsed:
      break;
  }
  if (!parser.Positional().isEmpty()) {
    CliErr(QStringLiteral("tessaly-cli formats: takes no file\n%1").arg(parser.UsageLine()));
    return 2;
  }
  const bool all = parser.IsSet(QStringLiteral("all"));
  const bool names = parser.IsSet(QStringLiteral("names"));

  // The program creates the user data folder at start-up; do the same so that
  // the first run can write MediaFormats.xml.
  const QString folder = CMediaFormatCatalog::DefaultFolder();
  QDir().mkpath(folder);
  CMediaFormatCatalog catalog;
  if (catalog.Load(folder) != 0) {
    CliErr(QStringLiteral("tessaly-cli formats: the format catalogue could not be built\n"));
    return 1;
  }

  QString out;
  for (const auto& category : catalog.categories) {
    // Headings are left out with --names so that each line keeps its two tab-separated fields.
    if (!names)
      out += QStringLiteral("%1\n").arg(category->name);
    for (const auto& format : category->formats) {
      const bool hidden = (format->flags & MEDIA_HIDDEN) != 0;
      if (hidden && !all)
        continue;
      if (names) {
        // For scripts and completion: what --format and --preset take, one preset a line.
        for (const auto& preset : format->presets)
          out += QStringLiteral("%1\t%2\n").arg(format->key, preset->record.name.str());
        // customPreset is held outside presets and needs its own line: three presets give four
        // lines.
        out += QStringLiteral("%1\t%2\n").arg(format->key, format->customPreset->record.name.str());
        continue;
      }
      out += QStringLiteral("  %1  %2 (%3)%4\n")
                 .arg(format->key, format->name, format->extension, hidden ? QStringLiteral(" [hidden]") : QString());
      // The index is compared as an int, so a negative defaultPresetIndex marks no preset; 1 marks
      // the second.
      for (size_t i = 0; i < format->presets.size(); ++i)
        out += PresetLine(*format, *format->presets[i], static_cast<int>(i) == format->defaultPresetIndex);
      // The Convert page offers the Custom preset as the last item.
      out += PresetLine(*format, *format->customPreset, false);
    }
  }
  CliOut(out);

  // The list is already out, so a failed save adds a message and turns the exit status to 1.
  if (catalog.modified && catalog.Save() < 0) {
    CliErr(QStringLiteral("tessaly-cli formats: could not write %1\n").arg(QDir::toNativeSeparators(catalog.filePath)));
    return 1;
  }
  return 0;
}

const CliCommandRegistration registration(CliCommand{
    QStringLiteral("formats"), QStringLiteral("formats [--all] [--names]"),
    QStringLiteral("Lists the output formats and presets as the Convert page offers them."), RunFormats});

}  // namespace
