/*
 * Converts between the catalogue and its XML document with pugixml. Reading checks the root
 * element and version, then walks the catalogue's own categories and formats and looks up each
 * one's element by key, so the file can change known items but cannot add new ones. Presets are
 * the exception: they are created from the file's elements and appended to the format's list.
 * Writing walks the same tree in the same order and yields bytes, leaving file handling to the
 * caller. Element names, attribute names and separators must stay the same on both sides.
 */
#include "catalog/MediaFormatsFile.h"

#include "catalog/AudioCodec.h"
#include "catalog/MediaCategory.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/VideoCodec.h"

#include <QFile>
#include <QLoggingCategory>

#include <pugixml.hpp>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Q_LOGGING_CATEGORY(lcMediaFormats, "tessaly.formats")

namespace {

// Required by the reader as well as written, so a changed name makes existing files count as
// unusable.
constexpr const char* kRootElement = "MediaFormats";
constexpr const char* kGenerator = "Brindlow - Tessaly";

// A missing attribute gives an empty string, because pugixml returns "" and not null for it.
QString Text(const pugi::xml_attribute& attribute)
{
  return QString::fromUtf8(attribute.value());
}

// One integer as "%d" reads it: leading blanks and a sign allowed; false when
// no digits follow. Out-of-range values are clamped.
bool ReadInt(const char*& p, int& value)
{
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  if (end == p)
    return false;
  // Where long has 64 bits, 3000000000 fits it and is cut to 2147483647 here; where it has 32
  // bits, strtol has already clamped the value.
  value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
  p = end;
  return true;
}

// "%d<separator>%d": the parts that do not parse keep their value.
void ReadPair(const char* text, char separator, int& first, int& second)
{
  // With 'x', "1280x720" sets both values, "1280" or "1280:720" sets only the first, and "x720"
  // sets neither.
  const char* p = text;
  if (!ReadInt(p, first) || *p != separator)
    return;
  ++p;
  ReadInt(p, second);
}

QByteArray Pair(const char* format, int first, int second)
{
  // Two ints take at most 11 characters each with their sign, so with a one-character separator
  // and the final null 24 bytes are enough.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, first, second);
  return QByteArray(buffer);
}

void SetAttribute(pugi::xml_node& node, const char* name, const QString& value)
{
  // pugixml copies the text, so the temporary UTF-8 array may end with this statement.
  node.append_attribute(name).set_value(value.toUtf8().constData());
}

// Reads a Preset or CustomPreset element into a zeroed record. False, with
// the reason, when the element lacks a stream part the format needs or gives
// a size or rate of -1.
bool ReadPreset(const CMediaFormat& format, const pugi::xml_node& node, MediaPresetRecord& r, QString* why = nullptr)
{
  auto reject = [why](const char* reason) {
    if (why)
      *why = QString::fromLatin1(reason);
    return false;
  };
  // The numeric reads below pass the current field as the default, so a missing attribute keeps
  // the zero set here.
  r = MediaPresetRecord();
  r.name = Text(node.attribute("Name"));
  r.flags = node.attribute("Flags").as_uint(r.flags);
  // The format's flags, not the element's content, decide which parts are required; a part the
  // format does not use is ignored.
  if (format.flags & MEDIA_VIDEO) {
    const pugi::xml_node video = node.child("Video");
    if (!video)
      return reject("no video settings");
    r.videoFlags = video.attribute("Flags").as_uint(r.videoFlags);
    if (const char* codec = video.attribute("Codec").value(); *codec)
      r.videoCodec = QString::fromUtf8(codec);
    if (const char* size = video.attribute("Resolution").value(); *size)
      ReadPair(size, 'x', r.width, r.height);
    if (const char* aspect = video.attribute("Aspect").value(); *aspect)
      ReadPair(aspect, '/', r.aspectNum, r.aspectDen);
    if (const char* rate = video.attribute("FrameRate").value(); *rate)
      ReadPair(rate, '/', r.frameRateNum, r.frameRateDen);
    // Only -1 is refused: "-1x720" drops the preset, while a size or rate of 0 passes. The aspect
    // ratio and the bit rates are not checked.
    if (r.width == -1 || r.height == -1 || r.frameRateNum == -1 || r.frameRateDen == -1)
      return reject("invalid frame size or rate");
    r.videoBitRate = video.attribute("BitRate").as_int(r.videoBitRate);
  }
  if (format.flags & MEDIA_AUDIO) {
    const pugi::xml_node audio = node.child("Audio");
    if (!audio)
      return reject("no audio settings");
    r.audioFlags = audio.attribute("Flags").as_uint(r.audioFlags);
    if (const char* codec = audio.attribute("Codec").value(); *codec)
      r.audioCodec = QString::fromUtf8(codec);
    r.channels = audio.attribute("Channels").as_int(r.channels);
    r.sampleRate = audio.attribute("SampleRate").as_int(r.sampleRate);
    r.audioBitRate = audio.attribute("BitRate").as_int(r.audioBitRate);
  }
  return true;
}

void ReadFormat(CMediaFormat& format, const pugi::xml_node& node)
{
  // The flags must be read before the presets, because ReadPreset tests them to know which stream
  // parts to demand.
  format.flags = node.attribute("Flags").as_uint(format.flags);
  format.name = Text(node.attribute("Name"));
  format.defaultPresetIndex = node.attribute("DefaultPreset").as_int(format.defaultPresetIndex);
  const pugi::xml_node presetsNode = node.child("Presets");
  if (!presetsNode)
    return;
  // The default names a Preset element of the file; presets skipped before
  // it must not make it name another one.
  const int defaultInFile = format.defaultPresetIndex;
  // For example, with DefaultPreset 2 and the first of three presets skipped, the third element is
  // number 2 but lands at list index 1, and that index is kept.
  int defaultIndex = -1;
  QString defaultSkipped;
  int element = -1;
  for (const pugi::xml_node& presetNode : presetsNode.children("Preset")) {
    ++element;
    MediaPresetRecord record;
    QString why;
    // The preset is created outside the condition so that its codec pointers can still be examined
    // when InitPreset refuses it.
    auto preset = std::make_unique<CMediaPreset>();
    // A preset that cannot be used is dropped, but the user hears why: it is
    // gone from the file at the next save.
    if (ReadPreset(format, presetNode, record, &why) && format.InitPreset(*preset, record)) {
      if (element == defaultInFile)
        defaultIndex = static_cast<int>(format.presets.size());
      format.presets.push_back(std::move(preset));
      continue;
    }
    // No reason yet means that ReadPreset succeeded and InitPreset failed, so a codec key did not
    // resolve. When both codecs are unknown, the message names the video one.
    if (why.isEmpty()) {
      const bool videoUnknown = (format.flags & MEDIA_VIDEO) && !preset->videoCodec;
      why = QStringLiteral("unknown %1 codec %2")
                .arg(videoUnknown ? QStringLiteral("video") : QStringLiteral("audio"),
                     videoUnknown ? record.videoCodec : record.audioCodec);
    }
    qCWarning(lcMediaFormats).noquote()
        << QStringLiteral("preset %1 of %2 skipped: %3").arg(record.name.str(), format.key, why);
    if (element == defaultInFile)
      defaultSkipped = record.name.str();
  }
  // Index 0 also covers a default that was negative, past the last element or skipped; 7 in a file
  // with three presets becomes 0.
  format.defaultPresetIndex = defaultIndex >= 0 ? defaultIndex : 0;
  if (!defaultSkipped.isEmpty() && !format.presets.empty())
    qCWarning(lcMediaFormats).noquote() << QStringLiteral("default preset %1 of %2 skipped: %3 is the default")
                                               .arg(defaultSkipped, format.key,
                                                    format.presets.front()->record.name.str());
  // The element is read into a local record first, so an absent or refused one leaves the format's
  // existing Custom preset untouched.
  if (const pugi::xml_node customNode = presetsNode.child("CustomPreset")) {
    MediaPresetRecord record;
    // The Custom preset keeps the user's settings even when a codec is unknown.
    if (ReadPreset(format, customNode, record))
      format.InitPreset(*format.customPreset, record);
  }
}

void ReadCategory(CMediaCategory& category, const pugi::xml_node& node)
{
  category.flags = node.attribute("Flags").as_uint(category.flags);
  category.name = Text(node.attribute("Name"));
  category.defaultFormatIndex = node.attribute("DefaultFormat").as_int(category.defaultFormatIndex);
  if (const pugi::xml_node formatsNode = node.child("Formats")) {
    // Going by the catalogue's formats keeps the display order whatever the order in the file, and
    // elements with unknown keys are ignored. If a key occurs twice, the first element is used.
    for (const auto& format : category.formats) {
      if (const pugi::xml_node formatNode = formatsNode.child(format->key.toUtf8().constData()))
        ReadFormat(*format, formatNode);
    }
  }
  // The index comes straight from the file: with five formats, both 5 and -1 become 0.
  if (category.defaultFormatIndex < 0 || category.defaultFormatIndex >= static_cast<int>(category.formats.size()))
    category.defaultFormatIndex = 0;
}

bool WritePreset(pugi::xml_node& parent, const char* elementName, const CMediaFormat& format,
                 const CMediaPreset& preset)
{
  pugi::xml_node node = parent.append_child(elementName);
  if (!node)
    return false;
  const MediaPresetRecord& r = preset.record;
  SetAttribute(node, "Name", r.name);
  node.append_attribute("Flags").set_value(r.flags);
  // A part is written only when the preset has a codec object, since the key is taken from that
  // object and not from the record's text.
  if ((format.flags & MEDIA_VIDEO) && preset.videoCodec) {
    pugi::xml_node video = node.append_child("Video");
    if (!video)
      return false;
    video.append_attribute("Flags").set_value(r.videoFlags);
    SetAttribute(video, "Codec", preset.videoCodec->key);
    // A width of 1280 and a height of 720 become "1280x720", the form ReadPair splits again. The
    // aspect ratio and the frame rate use '/' instead.
    video.append_attribute("Resolution").set_value(Pair("%dx%d", r.width, r.height).constData());
    video.append_attribute("Aspect").set_value(Pair("%d/%d", r.aspectNum, r.aspectDen).constData());
    video.append_attribute("FrameRate").set_value(Pair("%d/%d", r.frameRateNum, r.frameRateDen).constData());
    video.append_attribute("BitRate").set_value(r.videoBitRate);
  }
  if ((format.flags & MEDIA_AUDIO) && preset.audioCodec) {
    pugi::xml_node audio = node.append_child("Audio");
    if (!audio)
      return false;
    audio.append_attribute("Flags").set_value(r.audioFlags);
    SetAttribute(audio, "Codec", preset.audioCodec->key);
    audio.append_attribute("Channels").set_value(r.channels);
    audio.append_attribute("SampleRate").set_value(r.sampleRate);
    audio.append_attribute("BitRate").set_value(r.audioBitRate);
  }
  return true;
}

bool WriteFormat(pugi::xml_node& parent, const CMediaFormat& format)
{
  // The key itself serves as the element name, so it must be a valid XML name and match what
  // ReadCategory looks up.
  pugi::xml_node node = parent.append_child(format.key.toUtf8().constData());
  if (!node)
    return false;
  SetAttribute(node, "Name", format.name);
  node.append_attribute("Flags").set_value(format.flags);
  node.append_attribute("DefaultPreset").set_value(format.defaultPresetIndex);
  pugi::xml_node presetsNode = node.append_child("Presets");
  if (!presetsNode)
    return false;
  // The elements must follow the list order, because DefaultPreset is read back as a position
  // among them.
  for (const auto& preset : format.presets) {
    if (!WritePreset(presetsNode, "Preset", format, *preset))
      return true;  // the presets written so far stand
  }
  WritePreset(presetsNode, "CustomPreset", format, *format.customPreset);
  return true;
}

bool WriteCategory(pugi::xml_node& parent, const CMediaCategory& category)
{
  pugi::xml_node node = parent.append_child(category.key.toUtf8().constData());
  if (!node)
    return false;
  SetAttribute(node, "Name", category.name);
  node.append_attribute("Flags").set_value(category.flags);
  node.append_attribute("DefaultFormat").set_value(category.defaultFormatIndex);
  pugi::xml_node formatsNode = node.append_child("Formats");
  if (!formatsNode)
    return true;  // the category element itself stands
  for (const auto& format : category.formats) {
    if (!WriteFormat(formatsNode, *format))
      break;
  }
  return true;
}

// Collects pugixml's output, which may arrive in several chunks, by appending to an array it does
// not own; that array must outlive the writer.
struct ByteArrayWriter final : pugi::xml_writer {
  explicit ByteArrayWriter(QByteArray& out) : bytes(out) {}
  void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), size); }
  QByteArray& bytes;
};

}  // namespace

int ReadMediaFormatsFile(CMediaFormatCatalog& catalog, const QString& path)
{
  QFile file(path);
  if (!file.exists() || !file.open(QIODevice::ReadOnly))
    return -1;
  const QByteArray bytes = file.readAll();
  file.close();
  pugi::xml_document doc;
  if (!doc.load_buffer(bytes.constData(), bytes.size(), pugi::parse_default, pugi::encoding_auto))
    return -1;
  const pugi::xml_node root = doc.document_element();
  // Without a root element the name is an empty string, so the comparison is still valid and
  // fails.
  if (std::strcmp(root.name(), kRootElement) != 0)
    return -1;
  // The version is compared before anything is applied, so a result of 1 leaves the catalogue
  // unchanged. The match is on exact text: "4.2" does not equal "4.2.0".
  if (Text(root.attribute("Version")) != catalog.version)
    return 1;
  const pugi::xml_node categoriesNode = root.child("Categories");
  if (!categoriesNode)
    return -1;
  for (const auto& category : catalog.categories) {
    const pugi::xml_node categoryNode = categoriesNode.child(category->key.toUtf8().constData());
    // Each category of the catalogue must be present. Those before a missing one have already been
    // applied, so after -1 the caller has to restore the presets.
    if (!categoryNode)
      return -1;
    ReadCategory(*category, categoryNode);
  }
  return 0;
}

bool WriteMediaFormatsDocument(const CMediaFormatCatalog& catalog, QByteArray& out)
{
  pugi::xml_document doc;
  // pugixml adds its own declaration only when the document has none; this one also states the
  // encoding, which must agree with the one passed to save.
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value("1.0");
  declaration.append_attribute("encoding").set_value("UTF-8");
  pugi::xml_node root = doc.append_child(kRootElement);
  if (!root)
    return false;
  SetAttribute(root, "Version", catalog.version);
  root.append_attribute("Generator").set_value(kGenerator);
  pugi::xml_node categoriesNode = root.append_child("Categories");
  if (!categoriesNode)
    return false;
  for (const auto& category : catalog.categories) {
    if (!WriteCategory(categoriesNode, *category))
      return false;
  }
  // The output is touched only after the whole tree has been built, so a false result leaves the
  // caller's array as it was.
  out.clear();
  ByteArrayWriter writer(out);
  doc.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
  return true;
}
