/*
 * Turns the words of the convert command into a batch of conversions, or into printed encoder
 * command lines for a dry run. RunConvert drives it: ParseConvertCommand fills one
 * ConvertCommandOptions, the format and preset are looked up in the catalogue, and MakeTask copies
 * the options into a task per input. RunBatch hands the tasks to CCliBatch, while RunDry takes
 * them through CConvertRunner one by one. Parsing stops at the first problem and returns its text
 * in `error`. The exit status is 2 for unusable arguments, 1 for other failures before the run, 0
 * after the help, and otherwise that of the run.
 */
#include "ConvertCommand.h"

#include "CliBatch.h"
#include "CliCommand.h"
#include "CliParser.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "engine/run/ConvertRunner.h"
#include "engine/task/ConvertTask.h"
#include "engine/tools/CopyHelperProcess.h"
#include "engine/tools/EncoderCapabilities.h"
#include "engine/tools/MediaTools.h"
#include "media/EncodeJob.h"
#include "services/TextFormat.h"
#include "settings/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

// A time in milliseconds; -1 when the text is not a time or too large.
int ParseCutTime(const QString& text)
{
  // One to three numbers separated by colons, with up to three decimals; a sign or a fourth field
  // fails the match.
  static const QRegularExpression pattern(QStringLiteral("^\\d+(:\\d+){0,2}(\\.(\\d{1,3}))?$"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch())
    return -1;
  // ParseTimecode reads the digits after the point as milliseconds ("1.5" as
  // 1.005 s); a decimal fraction means tenths and hundredths.
  QString timecode = text;
  // For "1.5" the fraction "5" is cut off and padded, so "1." and "500" give "1.500", read as 1500
  // ms.
  if (const QString fraction = match.captured(3); !fraction.isEmpty())
    timecode = text.left(text.size() - fraction.size()) + fraction.leftJustified(3, QLatin1Char('0'));
  const int64_t ms = ParseTimecode(timecode);
  // Times are kept as int, so 2,147,483,647 ms (about 596 hours) is the limit; beyond it the cast
  // would give a wrong number.
  return ms > INT_MAX ? -1 : static_cast<int>(ms);
}

// Fills cutStart and cutEnd in milliseconds; a start left out becomes 0 and an end left out -1.
// "1:30-2:45.500" gives 90000 and 165500, "90-" gives 90000 and -1, "-30" gives 0 and 30000. Both
// fields may already be overwritten when it fails, so a caller must not go on with them.
int ParseCut(const QString& value, ConvertCommandOptions& options, QString& error)
{
  const qsizetype dash = value.indexOf(QLatin1Char('-'));
  const QString start = dash < 0 ? value : value.left(dash).trimmed();
  const QString end = dash < 0 ? QString() : value.mid(dash + 1).trimmed();
  options.cutStart = start.isEmpty() ? 0 : ParseCutTime(start);
  options.cutEnd = end.isEmpty() ? -1 : ParseCutTime(end);
  // In cutEnd, -1 stands for no end as well as for an unreadable one, so the end's text decides
  // which it is. A lone "-" is refused because it names neither side.
  if (dash < 0 || options.cutStart < 0 || (!end.isEmpty() && options.cutEnd < 0) ||
      (start.isEmpty() && end.isEmpty())) {
    error = QStringLiteral("--cut takes START-END as [[HH:]MM:]SS[.mmm], for example 1:30-2:45.500 or 90-");
    return -1;
  }
  // Equal times are refused too: "90-90" would keep nothing.
  if (options.cutEnd >= 0 && options.cutEnd <= options.cutStart) {
    error = QStringLiteral("the end of --cut must come after its start");
    return -1;
  }
  return 0;
}

// The whole text has to be a number: "90x" fails and leaves 0 in `value`, so use it only after a
// true result.
bool ParseInt(const QString& text, int& value)
{
  bool ok = false;
  value = text.toInt(&ok);
  return ok;
}

// Every input the probe reads is named by an absolute path, so the command lines stand on their own.
QString AbsolutePath(const QString& path)
{
  // Works on the text alone, so the file need not exist: in /tmp, "a/../b.mp4" becomes
  // "/tmp/b.mp4". Symbolic links are not followed.
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// "Name: value" lines; blank lines and "#" comments are skipped. Errors name
// the source and line, never a value.
bool ReadHeaderLines(const QString& text, const QString& source, RequestHeaders& headers, QString& error)
{
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // Trimming also removes the "\r" of files with Windows line ends.
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    RequestHeader header;
    if (!ParseRequestHeader(line, header, error)) {
      // The skipped lines are counted as well, so the number matches the source's own. Headers
      // read before the bad line stay in `headers`.
      error = QStringLiteral("%1 line %2: %3").arg(source).arg(i + 1).arg(error);
      return false;
    }
    headers << header;
  }
  return true;
}

// A file of secrets: its bytes, and a warning when others than its owner may
// read it. `shown` is how errors name it ("--cookies FILE").
bool ReadSecretFile(const QString& shown, const QString& path, QByteArray& bytes, ConvertCommandOptions& options,
                    QString& error)
{
  QFile file(path);
  // "--header @" arrives here with an empty path, which is caught before an open is tried.
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("%1: %2").arg(shown, path.isEmpty() ? QStringLiteral("no file named") : file.errorString());
    return false;
  }
  bytes = file.readAll();
  // Either bit is enough, and the file is used all the same: this only adds a warning, which
  // RunConvert prints later.
  if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
    options.warnings << QStringLiteral("%1 can be read by other users; make it yours alone: chmod 600 %1")
                            .arg(QDir::toNativeSeparators(path));
  return true;
}

// --header values: "Name: value", "@FILE" with header lines, or "@-" for
// the same from standard input; TESSALY_HEADERS comes first, so that the
// command line's own win.
bool ReadHeaders(const QStringList& values, ConvertCommandOptions& options, QString& error)
{
  // An unset variable reads as empty text, which is one blank line and adds no header.
  if (!ReadHeaderLines(qEnvironmentVariable(kHeadersVariable), QString::fromLatin1(kHeadersVariable), options.headers,
                       error))
    return false;
  bool readInput = false;
  for (const QString& text : values) {
    if (!text.startsWith(QLatin1Char('@'))) {
      RequestHeader header;
      if (!ParseRequestHeader(text, header, error))
        return false;
      options.headers << header;
      continue;
    }
    const QString path = text.mid(1);
    QByteArray bytes;
    if (path == QLatin1String("-")) {
      // The first "@-" reads standard input to its end, so a second one is refused rather than
      // quietly adding nothing.
      if (readInput) {
        error = QStringLiteral("--header @- reads standard input once: give it once");
        return false;
      }
      readInput = true;
      QFile input;
      if (!input.open(stdin, QIODevice::ReadOnly)) {
        error = QStringLiteral("--header @-: standard input cannot be read");
        return false;
      }
      bytes = input.readAll();
    } else if (!ReadSecretFile(QStringLiteral("--header ") + text, path, bytes, options, error)) {
      return false;
    }
    if (!ReadHeaderLines(QString::fromUtf8(bytes), QStringLiteral("--header ") + text, options.headers, error))
      return false;
  }
  return true;
}

bool ReadCookies(const QString& path, ConvertCommandOptions& options, QString& error)
{
  QByteArray bytes;
  if (!ReadSecretFile(QStringLiteral("--cookies ") + path, path, bytes, options, error))
    return false;
  // `error` comes back with the parser's reason and is then wrapped with the file's name.
  if (!ParseCookieFile(bytes, options.cookies, error)) {
    error = QStringLiteral("--cookies %1: %2").arg(path, error);
    return false;
  }
  // A file that parses but holds nothing is refused; otherwise the run would go on without the
  // cookies the user asked for.
  if (options.cookies.isEmpty()) {
    error = QStringLiteral("--cookies %1: the file holds no cookie").arg(path);
    return false;
  }
  return true;
}

}  // namespace

void ConvertCommandOptions::ApplyTo(CConvertOptions& options) const
{
  // Reset has to come first, as it would undo what is set before it; fields not assigned below
  // keep the values it gives them.
  options.Reset();
  options.flags = sameFolder ? kOptionSameFolder : 0;
  options.outputFolder = outputFolder;
  options.formatKey = formatKey;
  options.presetKey = presetName;
  options.cutStart = cutStart;
  options.cutEnd = cutEnd;
  options.rotate = rotate;
  options.flipHorizontal = flipHorizontal ? 1 : 0;
  options.flipVertical = flipVertical ? 1 : 0;
  options.grayscale = grayscale ? 1 : 0;
  options.negate = negate ? 1 : 0;
  options.volumePercent = volumePercent;
  // Copying needs the stored setting and the absence of --no-copy: the option can switch it off
  // but not on.
  options.streamCopy = streamCopy && !noCopy;
}

namespace {

const QString kConvertUsage = QStringLiteral("convert [options] FILE|URL...");

// The options, in the order the help lists them.
void AddConvertOptions(CCliParser& parser)
{
  // An empty `value` makes a plain switch; a non-empty one makes the option take a value, and
  // CCliParser::Parse goes by the same distinction.
  const auto option = [&parser](const QString& name, const QString& description, const QString& value = {}) {
    parser.AddOption(QCommandLineOption(name, description, value));
  };
  option(QStringLiteral("format"), QStringLiteral("Output format (default VF_mp4; see tessaly-cli formats)."),
         QStringLiteral("KEY"));
  option(QStringLiteral("preset"), QStringLiteral("Preset of the format (default: the format's default preset)."),
         QStringLiteral("NAME"));
  option(QStringLiteral("output"), QStringLiteral("Destination folder."), QStringLiteral("DIR"));
  option(QStringLiteral("same-folder"), QStringLiteral("Write each output beside its input."));
  option(QStringLiteral("cut"),
         QStringLiteral("Keep only this part; times as [[HH:]MM:]SS[.mmm], END may be left out."),
         QStringLiteral("START-END"));
  option(QStringLiteral("rotate"), QStringLiteral("Rotate by 90, 180 or 270 degrees."), QStringLiteral("DEGREES"));
  option(QStringLiteral("flip-h"), QStringLiteral("Flip horizontally."));
  option(QStringLiteral("flip-v"), QStringLiteral("Flip vertically."));
  option(QStringLiteral("grayscale"), QStringLiteral("Remove the colours."));
  option(QStringLiteral("negate"), QStringLiteral("Invert the colours."));
  option(QStringLiteral("volume"), QStringLiteral("Audio volume: 100 = unchanged, 0 = mute."),
         QStringLiteral("PERCENT"));
  option(QStringLiteral("no-copy"), QStringLiteral("Encode every stream, even one that could be copied as it is."));
  option(QStringLiteral("no-builtin-copy"), QStringLiteral("Let ffmpeg copy streams instead of the built-in copy."));
  option(QStringLiteral("allow-gaps"),
         QStringLiteral("When the only trouble is missing or damaged segments (a 404, an error page saved as a "
                        "segment, a file cut short), convert the rest: the output closes up each gap, the status "
                        "is \"Completed with gaps\" naming each one, and the exit status is 3."));
  option(QStringLiteral("overwrite"),
         QStringLiteral("When an output exists: prompt, rename, overwrite or skip (default: the stored setting; "
                        "prompt renames when standard input is not a terminal)."),
         QStringLiteral("MODE"));
  option(QStringLiteral("jobs"),
         QStringLiteral("Convert up to N files at once (default auto: stream copies and audio encodes one per "
                        "core, a video encode alone)."),
         QStringLiteral("N|auto"));
  option(QStringLiteral("dry-run"), QStringLiteral("Print the command lines without running anything."));
  option(QStringLiteral("header"),
         QStringLiteral("For addresses: send this request header (repeatable; values are never shown). "
                        "@FILE reads header lines from a file, @- from standard input; give secrets such as a "
                        "Cookie that way (or in TESSALY_HEADERS, one header a line): any user of this computer can "
                        "read a value written on the command line in the process list."),
         QStringLiteral("NAME: VALUE|@FILE|@-"));
  option(QStringLiteral("cookies"),
         QStringLiteral("For addresses: send the cookies of a cookies.txt a browser exported, each only to the "
                        "addresses its domain, path, secure flag and expiry match (values are never shown)."),
         QStringLiteral("FILE"));
  option(QStringLiteral("variant"),
         QStringLiteral("For addresses: take the Nth variant of a master playlist (default: the highest bandwidth)."),
         QStringLiteral("N"));
  option(QStringLiteral("audio"),
         QStringLiteral("For addresses: take the Nth audio rendition of the variant (default: the playlist's "
                        "default)."),
         QStringLiteral("N"));
  option(QStringLiteral("record-for"),
         QStringLiteral("For addresses: end the recording of a live stream after TIME ([[HH:]MM:]SS); without it a "
                        "live stream is recorded until Ctrl+C, and kept."),
         QStringLiteral("TIME"));
  parser.AddPositional(QStringLiteral("FILE|URL..."),
                       QStringLiteral("HLS playlists, media files or http(s) addresses, converted in this order."));
}

// The option values, read after the parser has accepted the words.
bool ReadConvertValues(const CCliParser& parser, ConvertCommandOptions& options, QString& error)
{
  // The names passed to these two must match those registered in AddConvertOptions; a misspelt one
  // reads as not given.
  const auto has = [&parser](const char* name) { return parser.IsSet(QString::fromLatin1(name)); };
  const auto value = [&parser](const char* name) { return parser.Value(QString::fromLatin1(name)); };
  options.dryRun = has("dry-run");
  options.noCopy = has("no-copy");
  options.noBuiltInCopy = has("no-builtin-copy");
  options.allowGaps = has("allow-gaps");
  options.sameFolder = has("same-folder");
  options.flipHorizontal = has("flip-h");
  options.flipVertical = has("flip-v");
  options.grayscale = has("grayscale");
  options.negate = has("negate");
  // Without --format the default set in ConvertCommandOptions stays.
  if (has("format"))
    options.formatKey = value("format");
  // Empty when --preset is absent; ChoosePreset then takes the format's default.
  options.presetName = value("preset");
  if (has("output")) {
    // "--output=" gets past the parser with an empty value and is refused here.
    if (value("output").isEmpty()) {
      error = QStringLiteral("--output needs a folder");
      return false;
    }
    options.outputFolder = AbsolutePath(value("output"));
  }
  if (has("cut") && ParseCut(value("cut"), options, error) != 0)
    return false;
  // ParseInt stores into `options.rotate` before the value is checked, so the options can be used
  // only when this function returns true. The volume and jobs checks below work the same way.
  if (has("rotate") && (!ParseInt(value("rotate"), options.rotate) ||
                        (options.rotate != 90 && options.rotate != 180 && options.rotate != 270))) {
    error = QStringLiteral("--rotate takes 90, 180 or 270");
    return false;
  }
  if (has("volume") && (!ParseInt(value("volume"), options.volumePercent) || options.volumePercent < 0 ||
                        options.volumePercent > 1000)) {
    error = QStringLiteral("--volume takes a percentage from 0 to 1000");
    return false;
  }
  // Called without --header too, since TESSALY_HEADERS may hold headers.
  if (!ReadHeaders(parser.Values(QStringLiteral("header")), options, error))
    return false;
  if (has("cookies") && !ReadCookies(value("cookies"), options, error))
    return false;
  // The user counts from 1 and the options from 0: "--variant 2" stores 1. An option not given
  // leaves its field at the default.
  for (const char* name : {"variant", "audio"}) {
    if (!has(name))
      continue;
    int number = 0;
    if (!ParseInt(value(name), number) || number < 1) {
      error = QStringLiteral("--%1 takes a number from 1 on").arg(QString::fromLatin1(name));
      return false;
    }
    (qstrcmp(name, "variant") == 0 ? options.variant : options.audio) = number - 1;
  }
  if (has("record-for")) {
    const int ms = ParseCutTime(value("record-for"));
    // An unreadable time gives -1 and a time of 0 would record nothing, so both are refused;
    // "30:00" gives 1,800,000 ms.
    if (ms <= 0) {
      error = QStringLiteral("--record-for takes a time as [[HH:]MM:]SS, for example 30:00");
      return false;
    }
    options.recordForMs = ms;
  }
  // "auto" leaves `jobs` as it is. RunBatch reads 0 as automatic, so a typed 0 is refused instead
  // of passing for it.
  if (has("jobs") && value("jobs") != QLatin1String("auto") &&
      (!ParseInt(value("jobs"), options.jobs) || options.jobs < 1)) {
    error = QStringLiteral("--jobs takes a number from 1 on, or auto");
    return false;
  }
  if (has("overwrite") && ParseOverwriteMode(value("overwrite"), options.overwrite, error) != 0)
    return false;
  for (const QString& file : parser.Positional()) {
    // LooksLikeAddress sorts the words first and WebAddressProblem then judges the address, so a
    // malformed one ends in an error and is not taken for a file path.
    if (LooksLikeAddress(file)) {
      if (const QString problem = WebAddressProblem(file); !problem.isEmpty()) {
        error = QStringLiteral("%1: %2").arg(file, problem);
        return false;
      }
      // An address is only trimmed: AbsolutePath would put the current folder in front of it and
      // merge the two slashes after the scheme.
      options.files << file.trimmed();
    } else {
      options.files << AbsolutePath(file);
    }
  }
  return true;
}

}  // namespace

// Checks the words and how they combine, but looks up no format or preset name; RunConvert does
// that with the catalogue. It does read the files named by --header and --cookies, and standard
// input for "@-".
CliParseResult ParseConvertCommand(const QStringList& args, ConvertCommandOptions& options, QString& error)
{
  // Starts from the defaults, so that nothing of an earlier call remains in the lists that are
  // appended to.
  options = ConvertCommandOptions();
  CCliParser parser(kConvertUsage,
                    QStringLiteral("Converts each file (an HLS playlist or any media file) or http(s) address."));
  AddConvertOptions(parser);
  // Help returns here as well, before the checks below, so "convert --help" needs neither a file
  // nor a destination.
  if (const CliParseResult result = parser.Parse(args, error); result != CliParseResult::Parsed)
    return result;
  if (!ReadConvertValues(parser, options, error))
    return CliParseResult::Failed;
  // This check and the next leave exactly one destination: the named folder or the input's own.
  if (options.sameFolder && !options.outputFolder.isEmpty()) {
    error = QStringLiteral("give either --output or --same-folder, not both");
    return CliParseResult::Failed;
  }
  if (!options.sameFolder && options.outputFolder.isEmpty()) {
    error = QStringLiteral("give a destination: --output DIR or --same-folder");
    return CliParseResult::Failed;
  }
  if (options.files.isEmpty()) {
    error = QStringLiteral("no file given");
    return CliParseResult::Failed;
  }
  // A single address among local files is enough to refuse the command, since one destination rule
  // applies to the whole batch.
  if (options.sameFolder && std::any_of(options.files.cbegin(), options.files.cend(), IsWebAddress)) {
    error = QStringLiteral("an address has no folder to write beside: give --output DIR");
    return CliParseResult::Failed;
  }
  return CliParseResult::Parsed;
}

namespace {

// The preset the user named, or the format's default; null (with `error`) when there is none of that name.
const CMediaPreset* ChoosePreset(const CMediaFormat& format, const QString& name, QString& error)
{
  // The result points into the format, which owns its presets, so it must not outlive the
  // catalogue.
  if (name.isEmpty()) {
    const int index = format.defaultPresetIndex;
    // An index outside the list, such as -1 or any index into an empty list, goes on to FindPreset
    // with an empty name.
    if (index >= 0 && index < static_cast<int>(format.presets.size()))
      return format.presets[index].get();
    return format.FindPreset({});
  }
  // FindPreset falls back to the first preset; a typed name must match.
  const CMediaPreset* preset = format.FindPreset(name);
  // The custom preset is accepted by its address, whatever its record is called. Others must match
  // the typed name without regard to case, so that a misspelling does not select the first preset.
  if (preset &&
      (preset == format.customPreset.get() || preset->record.name.str().compare(name, Qt::CaseInsensitive) == 0))
    return preset;
  QStringList names;
  for (const auto& p : format.presets)
    names << QStringLiteral("\"%1\"").arg(p->record.name.str());
  error = QStringLiteral("format %1 has no preset \"%2\"; its presets: %3")
              .arg(format.key, name, names.join(QStringLiteral(", ")));
  return nullptr;
}

QString Native(const QString& path)
{
  return QDir::toNativeSeparators(path);
}

// The caller owns the task: RunBatch passes it on to the batch, RunDry drops it after its run.
std::unique_ptr<CConvertTask> MakeTask(const ConvertCommandOptions& options, const QString& file)
{
  auto task = std::make_unique<CConvertTask>();
  task->inputPath = file;  // probed by the run, which reports an unreadable input
  task->takeThumbnails = false;
  task->allowGaps = options.allowGaps;
  options.ApplyTo(task->options);
  // For a local file these fields keep the task's defaults, even when the options were given.
  if (IsWebAddress(file)) {
    task->requestHeaders = options.headers;
    task->requestCookies = options.cookies;
    task->variantChoice = options.variant;
    task->audioChoice = options.audio;
    task->recordForMs = options.recordForMs;
  }
  return task;
}

// What the lines show of an input: a file's name, an address without its query.
QString InputName(const QString& file)
{
  return IsWebAddress(file) ? ShownAddress(file) : QFileInfo(file).fileName();
}

// Converts every file on the engine's worker, as the convert page does.
int RunBatch(const ConvertCommandOptions& options, const CMediaFormatCatalog& catalog, CAppSettings& settings)
{
  // The batch keeps a reference to the terminal, so the terminal is declared first and destroyed
  // last.
  CCliTerminal terminal;
  InstallInterruptHandler();
  CCliBatch batch(terminal, MakeCliEnvironment(catalog, settings, terminal, options.overwrite));
  // Here 0 stands for "auto"; a number from 1 on is passed as it is.
  batch.SetSimultaneousTasks(options.jobs == 0 ? CTaskBatch::kAutomaticTasks : options.jobs);
  for (const QString& file : options.files)
    batch.AddTask(MakeTask(options, file), InputName(file));
  return batch.Execute();
}

// Why a dry run of a task printed nothing.
QString DryRunFailure(const CConvertTask& task)
{
  // Goes from the most specific cause to the least: an existing output, the run's own detail, the
  // error code, and last a general text.
  if (task.subResult.load() == kSubResultOutputExists)
    return QStringLiteral("skipped: %1 exists").arg(Native(task.OutputPath()));
  if (!task.FailureDetail().isEmpty())
    return task.FailureDetail();
  if (task.error.load() == kErrorInputMissing)
    return QStringLiteral("cannot find input file");
  if (task.error.load() == kErrorInputUnsupported)
    return QStringLiteral("input format is not supported");
  return QStringLiteral("cannot be converted");
}

// Takes each file through the run a conversion makes, with nothing written
// and no encoder started, and prints the encoder command lines it would run.
int RunDry(const ConvertCommandOptions& options, const CMediaFormatCatalog& catalog, CAppSettings& settings)
{
  CCliTerminal terminal;
  RunEnvironment environment = MakeCliEnvironment(catalog, settings, terminal, options.overwrite);
  // Nothing is asked: a taken name shows as the new name a prompt proposes.
  environment.prompt = nullptr;
  // Falls back to the plain program name, so that a line can be printed when no encoder path is
  // known.
  const QString encoder =
      GetMediaTools().encoderPath.isEmpty() ? QStringLiteral("ffmpeg") : GetMediaTools().encoderPath;
  // `encoder` is held by reference, so it must stay alive while runs use this callback.
  environment.dryRun = [&encoder](const CEncodeJob& job) {
    // A copy that runs built in shows the encoder command it stands for.
    CliOut(QStringLiteral("\"%1\" %2%3\n")
               .arg(Native(encoder), CliShown(BuildEncoderArguments(job).display),
                    job.runsBuiltIn ? QStringLiteral("  # runs built in") : QString()));
  };
  // One failed file sets the status to 1 and the loop goes on, so a bad input does not hide the
  // command lines of those after it.
  int status = 0;
  for (const QString& file : options.files) {
    const std::unique_ptr<CConvertTask> task = MakeTask(options, file);
    // Runs on the calling thread, one file after another, so the lines come out in the order the
    // files were given.
    CConvertRunner runner(*task, nullptr, environment, nullptr);
    if (runner.Run() != RunOutcome::Completed) {
      // ShownAddress leaves out the query of an address, and CliShown escapes control characters
      // in the name and the reason.
      const QString shown = IsWebAddress(file) ? ShownAddress(file) : Native(file);
      CliErr(QStringLiteral("tessaly-cli convert: %1: %2\n").arg(CliShown(shown), CliShown(DryRunFailure(*task))));
      status = 1;
    }
  }
  return status;
}

int RunConvert(const QStringList& args)
{
  ConvertCommandOptions options;
  QString error;
  // The parse reads TESSALY_HEADERS, so the variable can be removed only after it, and has to be
  // gone before the first tool is started.
  const CliParseResult parsed = ParseConvertCommand(args, options, error);
  // Read once; no tool started later inherits it.
  qunsetenv(kHeadersVariable);
  // Printed before the result is looked at, so a warning about a secret file is shown even when a
  // later option fails.
  for (const QString& warning : options.warnings)
    CliErr(QStringLiteral("tessaly-cli convert: warning: %1\n").arg(CliShown(warning)));
  if (parsed == CliParseResult::HelpShown)
    return 0;
  if (parsed == CliParseResult::Failed) {
    CliErr(QStringLiteral("tessaly-cli convert: %1\nUsage: tessaly-cli %2\n").arg(CliShown(error), kConvertUsage));
    return 2;
  }
  // The helper loads the media libraries while the catalogue is built.
  if (!options.dryRun)
    CopyHelperPool::WarmUp(GetMediaTools().copyHelperPath);
  // `format` and `preset` below point into the catalogue, so it has to stay alive until the run is
  // over.
  CMediaFormatCatalog catalog;
  if (catalog.Load(CMediaFormatCatalog::DefaultFolder()) != 0) {
    CliErr(QStringLiteral("tessaly-cli convert: the format catalogue could not be built\n"));
    return 1;
  }
  const CMediaFormat* format = catalog.FindFormat(options.formatKey);
  if (!format) {
    CliErr(QStringLiteral("tessaly-cli convert: unknown format \"%1\" (see tessaly-cli formats --all)\n")
               .arg(options.formatKey));
    return 2;
  }
  const CMediaPreset* preset = ChoosePreset(*format, options.presetName, error);
  if (!preset) {
    CliErr(QStringLiteral("tessaly-cli convert: %1\n").arg(error));
    return 2;
  }
  // Stores the chosen preset's own name, so that a default, or a name typed in another case,
  // reaches the tasks as the catalogue spells it.
  options.presetName = preset->record.name.str();
  // A dry run does not ask the tool what it can write, so this check does not stop it from showing
  // a preset that this ffmpeg lacks.
  if (!options.dryRun) {
    // A preset this ffmpeg cannot write is refused before any file is touched.
    const EncoderCapabilities tool = QueryEncoderCapabilities(GetMediaTools().encoderPath);
    // An empty text means that nothing is missing.
    if (const QString missing = MissingForPreset(*format, *preset, tool); !missing.isEmpty()) {
      CliErr(QStringLiteral("tessaly-cli convert: %1 \"%2\" is unavailable: %3\n")
                 .arg(format->name, options.presetName, missing));
      return 1;
    }
  }
  // Loaded before --no-builtin-copy is applied below, since loading afterwards could bring the
  // stored value back.
  CAppSettings settings;
  settings.Load();
  // Has to be set before MakeTask builds the first task, because ApplyTo reads it there together
  // with --no-copy.
  options.streamCopy = settings.StreamCopy();
  // Held in memory only: the command line never saves the settings.
  if (options.noBuiltInCopy)
    settings.SetBuiltInCopy(false);
  return options.dryRun ? RunDry(options, catalog, settings) : RunBatch(options, catalog, settings);
}

// This usage text is kept with the command, while its help and error output print kConvertUsage,
// so a change of syntax has to be made in both.
const CliCommandRegistration registration(
    {QStringLiteral("convert"), QStringLiteral("convert [--dry-run] [options] FILE|URL..."),
     QStringLiteral("Converts each file or address, or shows the encoder command lines."), RunConvert});

}  // namespace
