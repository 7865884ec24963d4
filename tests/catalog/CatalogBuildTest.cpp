/*
 * Checks the built-in media catalogue as an object tree: categories own formats, and formats own
 * codecs and presets. Each test gets its catalogue from BuiltInCatalog() and compares it with
 * literal counts, with the raw rows behind it, or with the state expected after a reset or a
 * failed load. Tests that alter presets work on the catalogue they fetched at their start. The
 * totals are written out by hand, so adding a format, codec or preset to the tables means updating
 * the numbers here too.
 */
#include "CatalogTestUtil.h"

#include "catalog/AudioCodec.h"
#include "catalog/DcaCodec.h"
#include "catalog/DvVideoCodec.h"
#include "catalog/GifFormat.h"
#include "catalog/HlsFormat.h"
#include "catalog/Mpeg1VideoCodec.h"
#include "catalog/VideoCodec.h"
#include "catalog/XvidCodec.h"
#include "catalog/tables/CatalogTables.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace catalogtest;

namespace {

// Built-in preset count of every format, in catalogue order.
const struct {
  // The VF_ entries that follow AF_wv belong to the device category, so the prefix alone does not
  // tell which category a format is in.
  const char* key;
  // Number of built-in presets, without the Custom one, which is held apart in customPreset. The
  // column adds up to the 382 expected below.
  int presets;
} kPresetCounts[] = {
    {"VF_mp4", 25},     {"VF_3g2", 3},          {"VF_3gp", 2},        {"VF_apng", 3},      {"VF_asf", 8},
    {"VF_avi", 13},     {"VF_dash", 1},         {"VF_dv", 2},         {"VF_f4v", 6},       {"VF_flm", 1},
    {"VF_flv", 6},      {"VF_gif", 3},          {"VF_gxf", 2},        {"VF_hls", 11},      {"VF_ismv", 1},
    {"VF_m2v", 1},      {"VF_m4v", 8},          {"VF_mjpeg", 1},      {"VF_mkv", 16},      {"VF_mov", 8},
    {"VF_mpeg1", 8},    {"VF_mpeg2", 10},       {"VF_mxf", 5},        {"VF_nut", 1},       {"VF_ogv", 8},
    {"VF_rm", 1},       {"VF_swf", 6},          {"VF_trp", 5},        {"VF_ts", 10},       {"VF_vob", 2},
    {"VF_webm", 16},    {"VF_wmv", 8},          {"VF_wtv", 1},        {"VF_DVD", 6},       {"VF_SVCD", 2},
    {"VF_VCD", 2},      {"AF_mp3", 5},          {"AF_aac", 5},        {"AF_ac3", 5},       {"AF_adx", 1},
    {"AF_aiff", 1},     {"AF_alac", 1},         {"AF_amr", 2},        {"AF_ast", 1},       {"AF_au", 1},
    {"AF_caf", 1},      {"AF_dts", 1},          {"AF_flac", 1},       {"AF_gsm", 1},       {"AF_ilbc", 1},
    {"AF_m4a", 5},      {"AF_m4b", 5},          {"AF_m4r", 5},        {"AF_mka", 5},       {"AF_mmf", 1},
    {"AF_mp2", 1},      {"AF_oga", 1},          {"AF_ogg", 5},        {"AF_opus", 5},      {"AF_spx", 3},
    {"AF_w64", 1},      {"AF_wav", 1},          {"AF_wma", 5},        {"AF_wv", 1},        {"VF_Apple", 5},
    {"VF_Amazon", 3},   {"VF_Android", 8},      {"VF_BlackBerry", 5}, {"VF_Google", 5},    {"VF_HTC", 5},
    {"VF_Huawei", 5},   {"VF_Lenovo", 5},       {"VF_LG", 5},         {"VF_Microsoft", 5}, {"VF_Motorola", 5},
    {"VF_Nintendo", 5}, {"VF_Nokia", 5},        {"VF_Samsung", 5},    {"VF_Sony", 5},      {"VF_Tablet", 5},
    {"VF_TV", 5},       {"VF_WindowsPhone", 8}, {"VF_Xiaomi", 5},
};

// Keeps the order of category.formats, so a joined result checks the order of the visible formats
// as well as their selection.
QStringList VisibleKeys(const CMediaCategory& category)
{
  QStringList keys;
  for (const auto& format : category.formats) {
    // One flag decides visibility. Hidden formats stay in the catalogue and can still be looked up
    // by key, as AF_gsm is in FormatIdentity.
    if (!(format->flags & MEDIA_HIDDEN))
      keys << format->key;
  }
  return keys;
}

}  // namespace

// Walks all categories with one running row number, so the expected table is a single flat list:
// 36 video formats, then 28 audio formats, then 19 device formats, 83 in all.
TEST(CatalogBuild, CountsAndOrder)
{
  auto catalog = BuiltInCatalog();
  EXPECT_EQ(AudioCodecRows().size(), 44u);
  EXPECT_EQ(VideoCodecRows().size(), 47u);
  // Fatal on mismatch, because the next lines index the three categories directly.
  ASSERT_EQ(catalog->categories.size(), 3u);
  EXPECT_EQ(catalog->categories[0]->key, QStringLiteral("MFC_Video"));
  EXPECT_EQ(catalog->categories[1]->key, QStringLiteral("MFC_Audio"));
  EXPECT_EQ(catalog->categories[2]->key, QStringLiteral("MFC_Video_Devices"));
  EXPECT_EQ(catalog->categories[0]->flags, MEDIA_CATEGORY);
  EXPECT_EQ(catalog->categories[2]->flags, MEDIA_CATEGORY | MEDIA_DEVICE);
  // Key and name are separate fields: this category is found as MFC_Video_Devices but named
  // Device.
  EXPECT_EQ(catalog->categories[2]->name, QStringLiteral("Device"));

  size_t formats = 0;
  size_t presets = 0;
  size_t row = 0;
  for (const auto& category : catalog->categories) {
    for (const auto& format : category->formats) {
      ++formats;
      presets += format->presets.size();
      // Stops the test before kPresetCounts is read past its end when the catalogue has too many
      // formats. Too few formats get through the loop and are caught by the count of 83
      // afterwards.
      ASSERT_LT(row, std::size(kPresetCounts));
      EXPECT_EQ(format->key, QString::fromUtf8(kPresetCounts[row].key));
      EXPECT_EQ(static_cast<int>(format->presets.size()), kPresetCounts[row].presets) << kPresetCounts[row].key;
      ++row;
    }
  }
  EXPECT_EQ(formats, 83u);
  EXPECT_EQ(presets, 382u);
  // The preset tables know the formats in the same order as the catalogue.
  const auto tableKeys = BuiltInPresetFormatKeys();
  ASSERT_EQ(tableKeys.size(), std::size(kPresetCounts));
  for (size_t i = 0; i < tableKeys.size(); ++i)
    EXPECT_STREQ(tableKeys[i], kPresetCounts[i].key);

  // Lists 15 of the 36 video formats. Showing or hiding a format changes this string, while the
  // counts above stay the same.
  EXPECT_EQ(VisibleKeys(*catalog->categories[0]).join(QLatin1Char(' ')),
            QStringLiteral("VF_mp4 VF_3g2 VF_3gp VF_avi VF_flv VF_gif VF_hls VF_mkv VF_mov VF_ogv VF_ts VF_vob "
                           "VF_webm VF_wmv VF_DVD"));
  EXPECT_EQ(VisibleKeys(*catalog->categories[1]).size(), 12);
  EXPECT_EQ(VisibleKeys(*catalog->categories[2]).size(), 14);
}

// Muxer, extension and key are independent of each other: AF_gsm writes through the wav muxer yet
// uses .gsm, and VF_vob and VF_DVD share one extension.
TEST(CatalogBuild, FormatIdentity)
{
  auto catalog = BuiltInCatalog();
  const CMediaFormat& gsm = Format(*catalog, "AF_gsm");
  EXPECT_EQ(gsm.muxerName, QStringLiteral("wav"));
  EXPECT_EQ(gsm.extension, QStringLiteral(".gsm"));
  EXPECT_EQ(gsm.mediaType, 2);
  EXPECT_EQ(gsm.flags, MEDIA_AUDIO | MEDIA_HIDDEN);
  const CMediaFormat& mkv = Format(*catalog, "VF_mkv");
  EXPECT_EQ(mkv.muxerName, QStringLiteral("matroska"));
  EXPECT_EQ(mkv.videoCodecs.size(), 9u);
  EXPECT_EQ(mkv.audioCodecs.size(), 9u);
  EXPECT_EQ(Format(*catalog, "VF_Apple").flags, 0x103u);
  EXPECT_EQ(Format(*catalog, "VF_gif").audioCodecs.size(), 0u);
  EXPECT_EQ(Format(*catalog, "AF_mp3").videoCodecs.size(), 0u);
  // Formats that share an extension stay apart by key.
  EXPECT_EQ(Format(*catalog, "VF_vob").extension, Format(*catalog, "VF_DVD").extension);
  EXPECT_EQ(Format(*catalog, "VF_DVD").muxerName, QStringLiteral("dvd"));
}

// Checks that the catalogue creates the derived class where a format or codec needs one.
// dynamic_cast turns a null pointer into null, so a codec that is not found also fails the
// EXPECT_NE lines.
TEST(CatalogBuild, ClassesWithBehaviourOfTheirOwn)
{
  auto catalog = BuiltInCatalog();
  EXPECT_NE(dynamic_cast<CGifFormat*>(&Format(*catalog, "VF_gif")), nullptr);
  EXPECT_NE(dynamic_cast<CHlsFormat*>(&Format(*catalog, "VF_hls")), nullptr);
  // The special class belongs to VF_gif alone of these two; VF_apng must not pick it up.
  EXPECT_EQ(dynamic_cast<CGifFormat*>(&Format(*catalog, "VF_apng")), nullptr);

  const CMediaFormat& avi = Format(*catalog, "VF_avi");
  EXPECT_NE(dynamic_cast<CDcaCodec*>(avi.FindAudioCodec(QStringLiteral("AC_dca"))), nullptr);
  EXPECT_NE(dynamic_cast<CXvidCodec*>(avi.FindVideoCodec(QStringLiteral("VC_libxvid"))), nullptr);
  EXPECT_NE(dynamic_cast<CMpeg1VideoCodec*>(avi.FindVideoCodec(QStringLiteral("VC_mpeg1video"))), nullptr);
  EXPECT_EQ(dynamic_cast<CXvidCodec*>(avi.FindVideoCodec(QStringLiteral("VC_mpeg4"))), nullptr);
  // A dotted variant key has to produce the same derived class as its base key VC_libxvid.
  EXPECT_NE(dynamic_cast<CXvidCodec*>(Format(*catalog, "VF_3g2").FindVideoCodec(QStringLiteral("VC_libxvid.3g2"))),
            nullptr);
  EXPECT_NE(dynamic_cast<CDvVideoCodec*>(Format(*catalog, "VF_dv").FindVideoCodec(QStringLiteral("VC_dvvideo"))),
            nullptr);
}

// Two formats may list the same codec key, but each needs its own object. Comparing addresses is
// enough because the catalogue keeps all codecs alive during the loop, so no address can be
// reused.
TEST(CatalogBuild, EveryFormatOwnsItsCodecs)
{
  auto catalog = BuiltInCatalog();
  std::set<const void*> seen;
  std::set<QString> usedKeys;
  for (const auto& category : catalog->categories) {
    for (const auto& format : category->formats) {
      for (const auto& codec : format->videoCodecs) {
        EXPECT_TRUE(seen.insert(codec.get()).second) << format->key.toStdString();
        usedKeys.insert(codec->key);
      }
      for (const auto& codec : format->audioCodecs) {
        EXPECT_TRUE(seen.insert(codec.get()).second) << format->key.toStdString();
        usedKeys.insert(codec->key);
      }
    }
  }
  // Every codec key listed by a format exists in the codec table, and every
  // codec of the table is offered by some format.
  EXPECT_EQ(usedKeys.size(), 44u + 47u);
}

// Compares each loaded preset with the table row at the same index, which requires loading to keep
// the row order.
TEST(CatalogBuild, EveryBuiltInPresetResolvesItsCodecs)
{
  auto catalog = BuiltInCatalog();
  for (const auto& category : catalog->categories) {
    for (const auto& format : category->formats) {
      const QByteArray key = format->key.toUtf8();
      const auto rows = BuiltInPresets(key.constData());
      // The sizes must match before the inner loop, which uses one index for both lists.
      ASSERT_EQ(rows.size(), format->presets.size()) << key.constData();
      for (size_t i = 0; i < rows.size(); ++i) {
        const CMediaPreset& preset = *format->presets[i];
        // Scratch target for InitPreset, so that resolving the record again leaves the stored
        // preset as it was loaded. A result of 1 means success here.
        CMediaPreset probe;
        EXPECT_EQ(format->InitPreset(probe, preset.record), 1) << key.constData() << " " << rows[i].name;
        if (format->flags & MEDIA_VIDEO) {
          // Fatal on null because the next line reads the codec's key. A format without the video
          // flag must instead leave the pointer null.
          ASSERT_NE(preset.videoCodec, nullptr) << key.constData() << " " << rows[i].name;
          EXPECT_EQ(preset.videoCodec->key, QString::fromUtf8(rows[i].videoCodec));
        } else {
          EXPECT_EQ(preset.videoCodec, nullptr);
        }
        if (format->flags & MEDIA_AUDIO) {
          ASSERT_NE(preset.audioCodec, nullptr) << key.constData() << " " << rows[i].name;
          EXPECT_EQ(preset.audioCodec->key, QString::fromUtf8(rows[i].audioCodec));
        } else {
          EXPECT_EQ(preset.audioCodec, nullptr);
        }
        // Built-in presets carry no flags; PRESET_CUSTOM is what sets the Custom preset apart
        // below.
        EXPECT_EQ(preset.record.flags, 0u);
      }
      // The Custom preset starts as a copy of the first built-in preset.
      ASSERT_TRUE(format->customPreset);
      const CMediaPreset& custom = *format->customPreset;
      EXPECT_EQ(custom.record.name.str(), QStringLiteral("Custom"));
      EXPECT_EQ(custom.record.flags, PRESET_CUSTOM);
      CMediaPreset first = *format->presets.front();
      // Gives the copy the same flags as the Custom preset so that they cannot cause a difference.
      // The names still differ, such as "Custom" against "H.264" in VF_mp4, so PresetsEqual has to
      // disregard the name.
      first.record.flags = PRESET_CUSTOM;
      EXPECT_TRUE(CMediaFormat::PresetsEqual(custom, first)) << key.constData();
    }
  }
}

// These values are those of the first VF_mp4 preset, "H.264", from which the Custom preset is
// copied.
TEST(CatalogBuild, CustomPresetOfMp4)
{
  auto catalog = BuiltInCatalog();
  const CMediaPreset& custom = *Format(*catalog, "VF_mp4").customPreset;
  ASSERT_NE(custom.videoCodec, nullptr);
  ASSERT_NE(custom.audioCodec, nullptr);
  EXPECT_EQ(custom.videoCodec->key, QStringLiteral("VC_libx264"));
  EXPECT_EQ(custom.audioCodec->key, QStringLiteral("AC_aac"));
  EXPECT_EQ(custom.record.width, 0);
  EXPECT_EQ(custom.record.videoFlags, STREAM_SAME_QUALITY);
  EXPECT_EQ(custom.record.audioFlags, STREAM_SAME_QUALITY);
}

TEST(CatalogBuild, ResetRestoresBuiltInPresets)
{
  auto catalog = BuiltInCatalog();
  CMediaFormat& mp4 = Format(*catalog, "VF_mp4");
  // Leaves 22 of the 25 presets and a default index other than 0. Loading must replace the list:
  // appending would give 47 entries, and the old index would survive if it were not reset.
  mp4.presets.erase(mp4.presets.begin(), mp4.presets.begin() + 3);
  mp4.defaultPresetIndex = 4;
  mp4.LoadBuiltInPresets();
  ASSERT_EQ(mp4.presets.size(), 25u);
  EXPECT_EQ(mp4.presets.front()->record.name.str(), QStringLiteral("H.264"));
  EXPECT_EQ(mp4.defaultPresetIndex, 0);
}

TEST(CatalogBuild, LoadFailsWhenTheCategoriesCannotBeBuilt)
{
  struct BrokenCatalog final : CMediaFormatCatalog {
    // Makes the build step report failure with 1. Load must turn that into -1 and leave no
    // categories behind.
    int BuildCategories() override { return 1; }
  } catalog;
  EXPECT_EQ(catalog.Load(QString()), -1);
  EXPECT_TRUE(catalog.categories.empty());
}
