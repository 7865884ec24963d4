/*
 * Defines the built-in presets of the device families and ties each family key to its list. Most
 * lists come from a ladder that is filled at compile time from a codec pair and a profile; Android
 * and Windows Phone spell out their rows because they add smaller sizes. All of them ask for the
 * source's quality, so the steps differ in frame size, and in some Android rows in profile, not in
 * bit rate.
 */
#include "catalog/tables/BuiltInPresetParts.h"

#include <array>
#include <cstddef>

namespace {

// "Auto" and the four high-definition steps, all at the source's quality; some
// families stop before the larger sizes.
template <std::size_t N = 5>
constexpr std::array<BuiltInPresetRow, N> DeviceLadder(const char* videoCodec, const char* profile,
                                                       const char* audioCodec)
{
  constexpr struct {
    const char* name;
    int width;
    int height;
  } kSteps[] = {
      {"Auto", 0, 0}, {"HD 720p", 1280, 720}, {"HD 1080p", 1920, 1080}, {"QHD 2K", 2560, 1440}, {"UHD 4K", 3840, 2160}};
  // Stops the build if a family asks for more steps than exist. DeviceLadder<3> takes the first
  // three, "Auto", 720p and 1080p, while N = 6 would not compile.
  static_assert(N <= std::size(kSteps));
  std::array<BuiltInPresetRow, N> rows{};
  // The three zeros after the height are frame rate numerator, denominator and bit rate; they must
  // stay so that the profile lands in its own field. For i = 1 the row is "HD 720p" with 1280 x
  // 720.
  for (std::size_t i = 0; i < N; ++i)
    rows[i] = Preset(kSteps[i].name, {kSame, videoCodec, kSteps[i].width, kSteps[i].height, 0, 0, 0, profile},
                     {kSame, audioCodec});
  return rows;
}

constexpr auto kApplePresets = DeviceLadder("VC_libx264.Apple", "main", "AC_aac.Apple");
// Uses the same codecs and profile as kAndroidFamilyPresets but ends at 1080p, so it can't share
// that table.
constexpr auto kAmazonPresets = DeviceLadder<3>("VC_libx264.Android", "main", "AC_aac.Android");
constexpr auto kBlackBerryPresets = DeviceLadder("VC_libx264.BlackBerry", "main", "AC_aac.BlackBerry");
constexpr auto kAndroidFamilyPresets = DeviceLadder("VC_libx264.Android", "main", "AC_aac.Android");
// The one ladder here built on MPEG-4 video instead of H.264; it gives no profile name.
constexpr auto kMicrosoftPresets = DeviceLadder("VC_mpeg4", "", "AC_aac");
constexpr auto kGenericPresets = DeviceLadder("VC_libx264", "main", "AC_aac");

// clang-format off
constexpr PresetAudioPart kAndroidAac{kSame, "AC_aac.Android"};
// The small sizes use the baseline profile, which older phones need.
constexpr BuiltInPresetRow kAndroidPresets[] = {
    Preset("Auto", {kSame, "VC_libx264.Android", 0, 0, 0, 0, 0, "main"}, kAndroidAac),
    Preset("H.264 - 240p", {kSame, "VC_libx264.Android", 320, 240, 0, 0, 0, "baseline"}, kAndroidAac),
    Preset("H.264 - 360p", {kSame, "VC_libx264.Android", 480, 360, 0, 0, 0, "baseline"}, kAndroidAac),
    Preset("H.264 - 480p", {kSame, "VC_libx264.Android", 640, 480, 0, 0, 0, "baseline"}, kAndroidAac),
    Preset("H.264 - HD 720p", {kSame, "VC_libx264.Android", 1280, 720, 0, 0, 0, "main"}, kAndroidAac),
    Preset("H.264 - HD 1080p", {kSame, "VC_libx264.Android", 1920, 1080, 0, 0, 0, "main"}, kAndroidAac),
    Preset("H.264 - QHD 2K", {kSame, "VC_libx264.Android", 2560, 1440, 0, 0, 0, "main"}, kAndroidAac),
    Preset("H.264 - UHD 4K", {kSame, "VC_libx264.Android", 3840, 2160, 0, 0, 0, "main"}, kAndroidAac),
};

constexpr PresetAudioPart kWindowsPhoneAac{kSame, "AC_aac.WindowsPhone"};
// The first row is the default and leaves the size at 0 x 0, like "Auto" elsewhere, though it is
// named "H.264". Unlike the Android list, the small sizes keep the main profile. They are 4:3,
// such as 480 x 360, while the sizes from 720p up are 16:9.
constexpr BuiltInPresetRow kWindowsPhonePresets[] = {
    Preset("H.264", {kSame, "VC_libx264.WindowsPhone", 0, 0, 0, 0, 0, "main"}, kWindowsPhoneAac),
    Preset("H.264 - 240p", {kSame, "VC_libx264.WindowsPhone", 320, 240, 0, 0, 0, "main"}, kWindowsPhoneAac),
    Preset("H.264 - 360p", {kSame, "VC_libx264.WindowsPhone", 480, 360, 0, 0, 0, "main"}, kWindowsPhoneAac),
    Preset("H.264 - 480p", {kSame, "VC_libx264.WindowsPhone", 640, 480, 0, 0, 0, "main"}, kWindowsPhoneAac),
    Preset("H.264 - HD 720p", {kSame, "VC_libx264.WindowsPhone", 1280, 720, 0, 0, 0, "main"}, kWindowsPhoneAac),
    Preset("H.264 - HD 1080p", {kSame, "VC_libx264.WindowsPhone", 1920, 1080, 0, 0, 0, "main"}, kWindowsPhoneAac),
    Preset("H.264 - QHD 2K", {kSame, "VC_libx264.WindowsPhone", 2560, 1440, 0, 0, 0, "main"}, kWindowsPhoneAac),
    Preset("H.264 - UHD 4K", {kSame, "VC_libx264.WindowsPhone", 3840, 2160, 0, 0, 0, "main"}, kWindowsPhoneAac),
};

// Several families share one table: their presets are identical.
constexpr BuiltInPresetTable kDeviceTables[] = {
    {"VF_Apple", kApplePresets},
    {"VF_Amazon", kAmazonPresets},
    {"VF_Android", kAndroidPresets},
    {"VF_BlackBerry", kBlackBerryPresets},
    {"VF_Google", kAndroidFamilyPresets},
    {"VF_HTC", kAndroidFamilyPresets},
    {"VF_Huawei", kAndroidFamilyPresets},
    {"VF_Lenovo", kAndroidFamilyPresets},
    {"VF_LG", kAndroidFamilyPresets},
    {"VF_Microsoft", kMicrosoftPresets},
    {"VF_Motorola", kAndroidFamilyPresets},
    {"VF_Nintendo", kGenericPresets},
    {"VF_Nokia", kGenericPresets},
    {"VF_Samsung", kAndroidFamilyPresets},
    {"VF_Sony", kGenericPresets},
    {"VF_Tablet", kGenericPresets},
    {"VF_TV", kGenericPresets},
    {"VF_WindowsPhone", kWindowsPhonePresets},
    {"VF_Xiaomi", kAndroidFamilyPresets},
};
// clang-format on

}  // namespace

std::span<const BuiltInPresetTable> DeviceFormatPresetTables()
{
  return kDeviceTables;
}
