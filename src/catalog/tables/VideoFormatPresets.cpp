/*
 * Supplies the presets that come with each video format, as constant tables of a name, a video
 * half and an audio half. One array per format lists its presets in order, kVideoTables ties each
 * array to its format key, and VideoFormatPresetTables hands out the whole list. The halves are
 * filled by position: flags, codec key, width, height, frame rate as a fraction, bit rate and
 * profile for video; flags, codec key, channels, sample rate and bit rate for audio. Codec keys
 * have to be among those that the format's row in MediaFormatRows.cpp lists, and all of them
 * currently are.
 */
#include "catalog/tables/BuiltInPresetParts.h"

namespace {

// Audio halves that several formats share.
constexpr PresetAudioPart kAac{kSame, "AC_aac"};
// Goes with the H.264 rows of AVI and with RM, TRP, TS and WTV, whose format rows all list the
// plain AC_ac3 key.
constexpr PresetAudioPart kAc3{kSame, "AC_ac3"};
// Serves the NUT, Ogg and WebM tables. For WebM it is the one audio codec that the format row
// offers.
constexpr PresetAudioPart kVorbis{kSame, "AC_libvorbis"};
// Used for the MPEG-4 family in AVI, where the H.264 rows take kAc3 instead.
constexpr PresetAudioPart kMp3{kSame, "AC_libmp3lame"};
// FLV and SWF list MP3 only under the key ending in .flv, so kMp3 would name a codec that neither
// format offers.
constexpr PresetAudioPart kFlvMp3{kSame, "AC_libmp3lame.flv"};
// Audio of the general MPEG-1 and MPEG-2 presets; the disc presets in the same tables take
// kVcdMp2, which has fixed values.
constexpr PresetAudioPart kMp2{kSame, "AC_mp2"};
// Shared by ASF and WMV. It is the first audio codec of VF_wmv but only the third of VF_asf, so
// the ASF presets do not simply follow the format's default.
constexpr PresetAudioPart kWma{kSame, "AC_wmav2"};
// Uncompressed audio to go with the HuffYUV and raw video presets of AVI, which do not compress
// the picture with loss either.
constexpr PresetAudioPart kPcm{kSame, "AC_pcm_s16le"};
// Narrowband AMR is a mono codec at 8000 Hz, and 12200 bit/s is its highest mode, so these three
// numbers belong together.
constexpr PresetAudioPart kPhoneAmr{0, "AC_libopencore_amrnb", 1, 8000, 12200};
// Has the values of kVcdAudio under the plain key, because VF_mpeg1 and VF_mpeg2 list AC_mp2 and
// not AC_mp2.VCD.
constexpr PresetAudioPart kVcdMp2{0, "AC_mp2", 2, 44100, 224000};
// For the VF_VCD and VF_SVCD tables, whose format rows offer AC_mp2.VCD and nothing else.
constexpr PresetAudioPart kVcdAudio{0, "AC_mp2.VCD", 2, 44100, 224000};
// Stereo at 48000 Hz, shared by the VOB presets and by the medium and high quality DVD presets.
constexpr PresetAudioPart kDvdAc3{0, "AC_ac3.DVD", 2, 48000, 192000};
constexpr PresetAudioPart kDvdAc3Low{0, "AC_ac3.DVD", 2, 44100, 160000};
// PCM needs no bit rate because the other values fix it: 2 channels x 48000 Hz x 16 bits give
// 1536000 bit/s.
constexpr PresetAudioPart kDvPcm{0, "AC_pcm_s16le.dv", 2, 48000};
// One channel, unlike kDvPcm, so the stream comes to 48000 x 16 = 768000 bit/s.
constexpr PresetAudioPart kGxfPcm{0, "AC_pcm_s16le.gxf", 1, 48000};
// Combines kSame with a fixed rate: the 0 leaves the channel count open and only keeps the place,
// so that 48000 lands in the sample rate.
constexpr PresetAudioPart kMxfPcm{kSame, "AC_pcm_s16le.mxf", 0, 48000};

// clang-format off
constexpr BuiltInPresetRow kMp4Presets[] = {
    Preset("H.264", {kSame, "VC_libx264", 0, 0}, kAac),
    Preset("H.264 - 240p", {kSame, "VC_libx264", 320, 240}, kAac),
    Preset("H.264 - 360p", {kSame, "VC_libx264", 480, 360}, kAac),
    Preset("H.264 - 480p", {kSame, "VC_libx264", 640, 480}, kAac),
    Preset("H.264 - HD 720p", {kSame, "VC_libx264", 1280, 720, 0, 0, 0, "main"}, kAac),
    Preset("H.264 - HD 1080p", {kSame, "VC_libx264", 1920, 1080, 0, 0, 0, "main"}, kAac),
    Preset("H.264 - QHD 2K", {kSame, "VC_libx264", 2560, 1440}, kAac),
    Preset("H.264 - UHD 4K", {kSame, "VC_libx264", 3840, 2160}, kAac),
    Preset("HEVC", {kSame, "VC_libx265", 0, 0}, kAac),
    Preset("HEVC - 240p", {kSame, "VC_libx265", 320, 240}, kAac),
    Preset("HEVC - 360p", {kSame, "VC_libx265", 480, 360}, kAac),
    Preset("HEVC - 480p", {kSame, "VC_libx265", 640, 480}, kAac),
    Preset("HEVC - HD 720p", {kSame, "VC_libx265", 1280, 720}, kAac),
    Preset("HEVC - HD 1080p", {kSame, "VC_libx265", 1920, 1080}, kAac),
    Preset("HEVC - QHD 2K", {kSame, "VC_libx265", 2560, 1440}, kAac),
    Preset("HEVC - UHD 4K", {kSame, "VC_libx265", 3840, 2160}, kAac),
    Preset("MPEG-4", {kSame, "VC_mpeg4", 0, 0}, kAac),
    Preset("MPEG-4 - 240p", {kSame, "VC_mpeg4", 320, 240}, kAac),
    Preset("MPEG-4 - 360p", {kSame, "VC_mpeg4", 480, 360}, kAac),
    Preset("MPEG-4 - 480p", {kSame, "VC_mpeg4", 640, 480}, kAac),
    Preset("MPEG-4 - HD 720p", {kSame, "VC_mpeg4", 1280, 720}, kAac),
    Preset("MPEG-4 - HD 1080p", {kSame, "VC_mpeg4", 1920, 1080}, kAac),
    Preset("MPEG-4 - QHD 2K", {kSame, "VC_mpeg4", 2560, 1440}, kAac),
    Preset("MPEG-4 - UHD 4K", {kSame, "VC_mpeg4", 3840, 2160}, kAac),
    Preset("XviD", {kSame, "VC_libxvid", 0, 0}, kAac),
};

constexpr BuiltInPresetRow k3g2Presets[] = {
    Preset("240p", {0, "VC_libx264.3g2", 320, 240, 24, 1}, kPhoneAmr),
    Preset("144p", {0, "VC_h263.3g2", 176, 144, 15, 1}, kPhoneAmr),
    Preset("288p", {0, "VC_h263.3g2", 352, 288, 15, 1}, kPhoneAmr),
};

// Same two H.263 presets as in k3g2Presets, but the codec key must end in .3gp here, since VF_3gp
// does not list the .3g2 variants.
constexpr BuiltInPresetRow k3gpPresets[] = {
    Preset("144p", {0, "VC_h263.3gp", 176, 144, 15, 1}, kPhoneAmr),
    Preset("288p", {0, "VC_h263.3gp", 352, 288, 15, 1}, kPhoneAmr),
};

// No audio half, in line with the empty audio list of VF_apng. The sizes match those of
// kGifPresets.
constexpr BuiltInPresetRow kApngPresets[] = {
    Preset("Auto", {kSame, "VC_apng", 0, 0}, kNoAudio),
    Preset("240 x 160", {kSame, "VC_apng", 240, 160}, kNoAudio),
    Preset("320 x 240", {kSame, "VC_apng", 320, 240}, kNoAudio),
};

// The usual ladder of sizes. The rows up to 480p are 4:3, as in 480x360, and from 720p on they are
// 16:9, as in 2560x1440, so the shape changes between "480p" and "HD 720p". The codec is
// VC_msmpeg4v3 although VF_asf lists VC_msmpeg4 first.
constexpr BuiltInPresetRow kAsfPresets[] = {
    Preset("Auto", {kSame, "VC_msmpeg4v3", 0, 0}, kWma),
    Preset("240p", {kSame, "VC_msmpeg4v3", 320, 240}, kWma),
    Preset("360p", {kSame, "VC_msmpeg4v3", 480, 360}, kWma),
    Preset("480p", {kSame, "VC_msmpeg4v3", 640, 480}, kWma),
    Preset("HD 720p", {kSame, "VC_msmpeg4v3", 1280, 720}, kWma),
    Preset("HD 1080p", {kSame, "VC_msmpeg4v3", 1920, 1080}, kWma),
    Preset("QHD 2K", {kSame, "VC_msmpeg4v3", 2560, 1440}, kWma),
    Preset("UHD 4K", {kSame, "VC_msmpeg4v3", 3840, 2160}, kWma),
};

// The audio follows the video codec: AC3 beside H.264, MP3 beside the MPEG-4 variants and PCM
// beside the lossless and raw ones. Only H.264 has the ladder of sizes. DivX is the MPEG-4 encoder
// under its own key, VC_mpeg4.divx.
constexpr BuiltInPresetRow kAviPresets[] = {
    Preset("H.264", {kSame, "VC_libx264", 0, 0}, kAc3),
    Preset("H.264 - 240p", {kSame, "VC_libx264", 320, 240}, kAc3),
    Preset("H.264 - 360p", {kSame, "VC_libx264", 480, 360}, kAc3),
    Preset("H.264 - 480p", {kSame, "VC_libx264", 640, 480}, kAc3),
    Preset("H.264 - HD 720p", {kSame, "VC_libx264", 1280, 720}, kAc3),
    Preset("H.264 - HD 1080p", {kSame, "VC_libx264", 1920, 1080}, kAc3),
    Preset("H.264 - QHD 2K", {kSame, "VC_libx264", 2560, 1440}, kAc3),
    Preset("H.264 - UHD 4K", {kSame, "VC_libx264", 3840, 2160}, kAc3),
    Preset("MPEG-4", {kSame, "VC_mpeg4", 0, 0}, kMp3),
    Preset("Xvid", {kSame, "VC_libxvid", 0, 0}, kMp3),
    Preset("DivX", {kSame, "VC_mpeg4.divx", 0, 0}, kMp3),
    Preset("HuffYUV", {kSame, "VC_huffyuv", 0, 0}, kPcm),
    Preset("Raw video", {kSame, "VC_rawvideo", 0, 0}, kPcm),
};

// A single preset, built from the only video and audio codec that VF_dash lists.
constexpr BuiltInPresetRow kDashPresets[] = {
    Preset("Auto", {kSame, "VC_libx264", 0, 0}, kAac),
};

// DV knows only set picture sizes and rates, so both rows give them in full. The NTSC rate is
// written as a fraction because 30000/1001, about 29.97, has no exact decimal form.
constexpr BuiltInPresetRow kDvPresets[] = {
    Preset("NTSC Compatible", {kSame, "VC_dvvideo", 720, 480, 30000, 1001}, kDvPcm),
    Preset("PAL Compatible", {kSame, "VC_dvvideo", 720, 576, 25, 1}, kDvPcm),
};

// Ends at 1080p, while the H.264 ladders of MP4, M4V, MKV and MOV go on to 3840x2160.
constexpr BuiltInPresetRow kF4vPresets[] = {
    Preset("Auto", {kSame, "VC_libx264", 0, 0}, kAac),
    Preset("240p", {kSame, "VC_libx264", 320, 240}, kAac),
    Preset("360p", {kSame, "VC_libx264", 480, 360}, kAac),
    Preset("480p", {kSame, "VC_libx264", 640, 480}, kAac),
    Preset("HD 720p", {kSame, "VC_libx264", 1280, 720}, kAac),
    Preset("HD 1080p", {kSame, "VC_libx264", 1920, 1080}, kAac),
};

// Filmstrip holds pictures only; VF_flm is flagged 0x1, and the preset has to match it with
// kNoAudio.
constexpr BuiltInPresetRow kFlmPresets[] = {
    Preset("Auto", {kSame, "VC_rawvideo", 0, 0}, kNoAudio),
};

// Built on VC_flv, the first codec of VF_flv. An H.264 preset would be valid too, as that row also
// lists VC_libx264.
constexpr BuiltInPresetRow kFlvPresets[] = {
    Preset("Auto", {kSame, "VC_flv", 0, 0}, kFlvMp3),
    Preset("240p", {kSame, "VC_flv", 320, 240}, kFlvMp3),
    Preset("360p", {kSame, "VC_flv", 480, 360}, kFlvMp3),
    Preset("480p", {kSame, "VC_flv", 640, 480}, kFlvMp3),
    Preset("HD 720p", {kSame, "VC_flv", 1280, 720}, kFlvMp3),
    Preset("HD 1080p", {kSame, "VC_flv", 1920, 1080}, kFlvMp3),
};

// Small sizes only, the first 3:2 and the second 4:3. A GIF has no sound, hence kNoAudio.
constexpr BuiltInPresetRow kGifPresets[] = {
    Preset("Auto", {kSame, "VC_gif", 0, 0}, kNoAudio),
    Preset("240 x 160", {kSame, "VC_gif", 240, 160}, kNoAudio),
    Preset("320 x 240", {kSame, "VC_gif", 320, 240}, kNoAudio),
};

// The number of lines, 480 or 576, is all that sets the two rows apart. The fields after the
// height are left out and keep their defaults.
constexpr BuiltInPresetRow kGxfPresets[] = {
    Preset("NTSC", {0, "VC_mpeg2video", 480, 480}, kGxfPcm),
    Preset("PAL", {0, "VC_mpeg2video", 480, 576}, kGxfPcm),
};

// "Audio Only" keeps the video codec but disables the stream, so the output has no video.
constexpr BuiltInPresetRow kHlsPresets[] = {
    Preset("Auto", {kSame, "VC_libx264", 0, 0}, kAac),
    Preset("144p", {0, "VC_libx264", 256, 144}, {0, "AC_aac"}),
    Preset("240p", {0, "VC_libx264", 426, 240}, {0, "AC_aac"}),
    Preset("360p", {0, "VC_libx264", 640, 360}, {0, "AC_aac"}),
    Preset("480p", {0, "VC_libx264", 854, 480}, {0, "AC_aac"}),
    Preset("720p (HD)", {0, "VC_libx264", 1280, 720}, {0, "AC_aac"}),
    Preset("1080p (FHD)", {0, "VC_libx264", 1920, 1080}, {0, "AC_aac"}),
    Preset("1440p (2K)", {0, "VC_libx264", 2560, 1440}, {0, "AC_aac"}),
    Preset("2160p (4K)", {0, "VC_libx264", 3840, 2160}, {0, "AC_aac"}),
    Preset("4320p (8K)", {0, "VC_libx264", 7680, 4320}, {0, "AC_aac"}),
    Preset("Audio Only", {kDisabled, "VC_libx264", 0, 0}, kAac),
};

// One preset from the single codec pair of VF_ismv, the same pair as in kDashPresets.
constexpr BuiltInPresetRow kIsmvPresets[] = {
    Preset("Auto", {kSame, "VC_libx264", 0, 0}, kAac),
};

// The output is a bare MPEG-2 video stream with no room for sound, so the audio half has to be
// kNoAudio.
constexpr BuiltInPresetRow kM2vPresets[] = {
    Preset("Auto", {kSame, "VC_mpeg2video", 0, 0}, kNoAudio),
};

// H.264 throughout, although VF_m4v also lists MPEG-4 and Xvid. Apart from the first name the
// sizes are those of the H.264 rows in kMp4Presets, but no row sets a profile.
constexpr BuiltInPresetRow kM4vPresets[] = {
    Preset("Auto", {kSame, "VC_libx264", 0, 0}, kAac),
    Preset("H.264 - 240p", {kSame, "VC_libx264", 320, 240}, kAac),
    Preset("H.264 - 360p", {kSame, "VC_libx264", 480, 360}, kAac),
    Preset("H.264 - 480p", {kSame, "VC_libx264", 640, 480}, kAac),
    Preset("H.264 - HD 720p", {kSame, "VC_libx264", 1280, 720}, kAac),
    Preset("H.264 - HD 1080p", {kSame, "VC_libx264", 1920, 1080}, kAac),
    Preset("H.264 - QHD 2K", {kSame, "VC_libx264", 2560, 1440}, kAac),
    Preset("H.264 - UHD 4K", {kSame, "VC_libx264", 3840, 2160}, kAac),
};

// MJPEG is a plain run of pictures, flagged 0x1 in its format row, so there is no audio half to
// fill.
constexpr BuiltInPresetRow kMjpegPresets[] = {
    Preset("Auto", {kSame, "VC_mjpeg", 0, 0}, kNoAudio),
};

// Two ladders of eight sizes each, H.264 and then HEVC. Unlike kMp4Presets, the 720p and 1080p
// rows of H.264 leave the profile unset.
constexpr BuiltInPresetRow kMkvPresets[] = {
    Preset("H.264", {kSame, "VC_libx264", 0, 0}, kAac),
    Preset("H.264 - 240p", {kSame, "VC_libx264", 320, 240}, kAac),
    Preset("H.264 - 360p", {kSame, "VC_libx264", 480, 360}, kAac),
    Preset("H.264 - 480p", {kSame, "VC_libx264", 640, 480}, kAac),
    Preset("H.264 - HD 720p", {kSame, "VC_libx264", 1280, 720}, kAac),
    Preset("H.264 - HD 1080p", {kSame, "VC_libx264", 1920, 1080}, kAac),
    Preset("H.264 - QHD 2K", {kSame, "VC_libx264", 2560, 1440}, kAac),
    Preset("H.264 - UHD 4K", {kSame, "VC_libx264", 3840, 2160}, kAac),
    Preset("HEVC", {kSame, "VC_libx265", 0, 0}, kAac),
    Preset("HEVC - 240p", {kSame, "VC_libx265", 320, 240}, kAac),
    Preset("HEVC - 360p", {kSame, "VC_libx265", 480, 360}, kAac),
    Preset("HEVC - 480p", {kSame, "VC_libx265", 640, 480}, kAac),
    Preset("HEVC - HD 720p", {kSame, "VC_libx265", 1280, 720}, kAac),
    Preset("HEVC - HD 1080p", {kSame, "VC_libx265", 1920, 1080}, kAac),
    Preset("HEVC - QHD 2K", {kSame, "VC_libx265", 2560, 1440}, kAac),
    Preset("HEVC - UHD 4K", {kSame, "VC_libx265", 3840, 2160}, kAac),
};

// Row for row the same values as kM4vPresets; a change to one ladder does not reach the other,
// since each table is written out in full.
constexpr BuiltInPresetRow kMovPresets[] = {
    Preset("Auto", {kSame, "VC_libx264", 0, 0}, kAac),
    Preset("H.264 - 240p", {kSame, "VC_libx264", 320, 240}, kAac),
    Preset("H.264 - 360p", {kSame, "VC_libx264", 480, 360}, kAac),
    Preset("H.264 - 480p", {kSame, "VC_libx264", 640, 480}, kAac),
    Preset("H.264 - HD 720p", {kSame, "VC_libx264", 1280, 720}, kAac),
    Preset("H.264 - HD 1080p", {kSame, "VC_libx264", 1920, 1080}, kAac),
    Preset("H.264 - QHD 2K", {kSame, "VC_libx264", 2560, 1440}, kAac),
    Preset("H.264 - UHD 4K", {kSame, "VC_libx264", 3840, 2160}, kAac),
};

// The compatible presets pin the values the disc formats require.
constexpr BuiltInPresetRow kMpeg1Presets[] = {
    Preset("Auto", {kSame, "VC_mpeg1video", 0, 0}, kMp2),
    Preset("240p", {kSame, "VC_mpeg1video", 320, 240}, kMp2),
    Preset("360p", {kSame, "VC_mpeg1video", 480, 360}, kMp2),
    Preset("480p", {kSame, "VC_mpeg1video", 640, 480}, kMp2),
    Preset("HD 720p", {kSame, "VC_mpeg1video", 1280, 720}, kMp2),
    Preset("HD 1080p", {kSame, "VC_mpeg1video", 1920, 1080}, kMp2),
    Preset("VCD NTSC Compatible", {0, "VC_mpeg1video", 352, 240, 30000, 1001, 1150000}, kVcdMp2),
    Preset("VCD PAL Compatible", {0, "VC_mpeg1video", 352, 288, 25, 1, 1150000}, kVcdMp2),
};

// The general rows end at 4K and carry kSame; the two SVCD rows have no flags and fix everything.
// Their streams add up to 2415000 + 224000 = 2639000 bit/s before the muxer's own overhead.
constexpr BuiltInPresetRow kMpeg2Presets[] = {
    Preset("Auto", {kSame, "VC_mpeg2video", 0, 0}, kMp2),
    Preset("240p", {kSame, "VC_mpeg2video", 320, 240}, kMp2),
    Preset("360p", {kSame, "VC_mpeg2video", 480, 360}, kMp2),
    Preset("480p", {kSame, "VC_mpeg2video", 640, 480}, kMp2),
    Preset("HD 720p", {kSame, "VC_mpeg2video", 1280, 720}, kMp2),
    Preset("HD 1080p", {kSame, "VC_mpeg2video", 1920, 1080}, kMp2),
    Preset("QHD 2K", {kSame, "VC_mpeg2video", 2560, 1440}, kMp2),
    Preset("UHD 4K", {kSame, "VC_mpeg2video", 3840, 2160}, kMp2),
    Preset("SVCD NTSC Compatible", {0, "VC_mpeg2video", 480, 480, 30000, 1001, 2415000}, kVcdMp2),
    Preset("SVCD PAL Compatible", {0, "VC_mpeg2video", 480, 576, 25, 1, 2415000}, kVcdMp2),
};

// Each row gives 25/1 as its frame rate, the "Auto" row included, so "Auto" leaves only the size
// open. "640p" is 960x640, a 3:2 picture that the other ladders do not have.
constexpr BuiltInPresetRow kMxfPresets[] = {
    Preset("Auto", {kSame, "VC_mpeg2video", 0, 0, 25, 1}, kMxfPcm),
    Preset("480p", {kSame, "VC_mpeg2video", 640, 480, 25, 1}, kMxfPcm),
    Preset("640p", {kSame, "VC_mpeg2video", 960, 640, 25, 1}, kMxfPcm),
    Preset("HD 720p", {kSame, "VC_mpeg2video", 1280, 720, 25, 1}, kMxfPcm),
    Preset("HD 1080p", {kSame, "VC_mpeg2video", 1920, 1080, 25, 1}, kMxfPcm),
};

// Pairs MPEG-4 with Vorbis, the first audio codec in the row of VF_nut.
constexpr BuiltInPresetRow kNutPresets[] = {
    Preset("Auto", {kSame, "VC_mpeg4", 0, 0}, kVorbis),
};

// Theora is the only video codec of VF_ogv, so the row names give just the size and no codec.
constexpr BuiltInPresetRow kOgvPresets[] = {
    Preset("Auto", {kSame, "VC_libtheora", 0, 0}, kVorbis),
    Preset("240p", {kSame, "VC_libtheora", 320, 240}, kVorbis),
    Preset("360p", {kSame, "VC_libtheora", 480, 360}, kVorbis),
    Preset("480p", {kSame, "VC_libtheora", 640, 480}, kVorbis),
    Preset("HD 720p", {kSame, "VC_libtheora", 1280, 720}, kVorbis),
    Preset("HD 1080p", {kSame, "VC_libtheora", 1920, 1080}, kVorbis),
    Preset("QHD 2K", {kSame, "VC_libtheora", 2560, 1440}, kVorbis),
    Preset("UHD 4K", {kSame, "VC_libtheora", 3840, 2160}, kVorbis),
};

// Takes the newer of the two RealVideo codecs in VF_rm, which is also the one listed first.
constexpr BuiltInPresetRow kRmPresets[] = {
    Preset("Auto", {kSame, "VC_rv20", 0, 0}, kAc3),
};

// Its "360p" is 640x360, unlike the other ladders.
constexpr BuiltInPresetRow kSwfPresets[] = {
    Preset("Auto", {kSame, "VC_flv", 0, 0}, kFlvMp3),
    Preset("240p", {kSame, "VC_flv", 320, 240}, kFlvMp3),
    Preset("360p", {kSame, "VC_flv", 640, 360}, kFlvMp3),
    Preset("480p", {kSame, "VC_flv", 640, 480}, kFlvMp3),
    Preset("HD 720p", {kSame, "VC_flv", 1280, 720}, kFlvMp3),
    Preset("HD 1080p", {kSame, "VC_flv", 1920, 1080}, kFlvMp3),
};

// Starts at 720p, with no smaller sizes. The three zeros before "main" fill frame rate and bit
// rate; with one fewer, the profile would land in a field for a number and the row would not
// compile.
constexpr BuiltInPresetRow kTrpPresets[] = {
    Preset("Auto", {kSame, "VC_libx264.ts", 0, 0}, kAc3),
    Preset("H.264 - HD 720p", {kSame, "VC_libx264.ts", 1280, 720, 0, 0, 0, "main"}, kAc3),
    Preset("H.264 - HD 1080p", {kSame, "VC_libx264.ts", 1920, 1080, 0, 0, 0, "main"}, kAc3),
    Preset("H.264 - QHD 2K", {kSame, "VC_libx264.ts", 2560, 1440, 0, 0, 0, "main"}, kAc3),
    Preset("H.264 - UHD 4K", {kSame, "VC_libx264.ts", 3840, 2160, 0, 0, 0, "main"}, kAc3),
};

// The H.264 half repeats the values of kTrpPresets. In the MPEG-2 half only the 2K and 4K rows
// name a profile, so rows cannot be copied from one half to the other by changing just the codec.
// Both codec keys need their .ts ending, the only form VF_ts lists.
constexpr BuiltInPresetRow kTsPresets[] = {
    Preset("H.264", {kSame, "VC_libx264.ts", 0, 0}, kAc3),
    Preset("H.264 - HD 720p", {kSame, "VC_libx264.ts", 1280, 720, 0, 0, 0, "main"}, kAc3),
    Preset("H.264 - HD 1080p", {kSame, "VC_libx264.ts", 1920, 1080, 0, 0, 0, "main"}, kAc3),
    Preset("H.264 - QHD 2K", {kSame, "VC_libx264.ts", 2560, 1440, 0, 0, 0, "main"}, kAc3),
    Preset("H.264 - UHD 4K", {kSame, "VC_libx264.ts", 3840, 2160, 0, 0, 0, "main"}, kAc3),
    Preset("MPEG-2", {kSame, "VC_mpeg2video.ts", 0, 0}, kAc3),
    Preset("MPEG-2 - HD 720p", {kSame, "VC_mpeg2video.ts", 1280, 720}, kAc3),
    Preset("MPEG-2 - HD 1080p", {kSame, "VC_mpeg2video.ts", 1920, 1080}, kAc3),
    Preset("MPEG-2 - QHD 2K", {kSame, "VC_mpeg2video.ts", 2560, 1440, 0, 0, 0, "main"}, kAc3),
    Preset("MPEG-2 - UHD 4K", {kSame, "VC_mpeg2video.ts", 3840, 2160, 0, 0, 0, "main"}, kAc3),
};

// Both rows have the values of the medium quality rows in kDvdPresets: 5500000 bit/s of video with
// kDvdAc3, together 5692000 bit/s.
constexpr BuiltInPresetRow kVobPresets[] = {
    Preset("DVD NTSC Compatible", {0, "VC_mpeg2video.DVD", 720, 480, 30000, 1001, 5500000}, kDvdAc3),
    Preset("DVD PAL Compatible", {0, "VC_mpeg2video.DVD", 720, 576, 25, 1, 5500000}, kDvdAc3),
};

// Three VP8 rows, 360p, 720p and 1080p, end with one more string that names a libvpx preset. The
// zeros and the string before it only keep the positions in front of it filled. The other VP8 rows
// and all VP9 rows stop after the height.
constexpr BuiltInPresetRow kWebmPresets[] = {
    Preset("VP8", {kSame, "VC_libvpx", 0, 0}, kVorbis),
    Preset("VP8 - 240p", {kSame, "VC_libvpx", 320, 240}, kVorbis),
    Preset("VP8 - 360p", {kSame, "VC_libvpx", 480, 360, 0, 0, 0, "", "libvpx-360p"}, kVorbis),
    Preset("VP8 - 480p", {kSame, "VC_libvpx", 640, 480}, kVorbis),
    Preset("VP8 - HD 720p", {kSame, "VC_libvpx", 1280, 720, 0, 0, 0, "", "libvpx-720p"}, kVorbis),
    Preset("VP8 - HD 1080p", {kSame, "VC_libvpx", 1920, 1080, 0, 0, 0, "", "libvpx-1080p"}, kVorbis),
    Preset("VP8 - QHD 2K", {kSame, "VC_libvpx", 2560, 1440}, kVorbis),
    Preset("VP8 - UHD 4K", {kSame, "VC_libvpx", 3840, 2160}, kVorbis),
    Preset("VP9", {kSame, "VC_libvpx_vp9", 0, 0}, kVorbis),
    Preset("VP9 - 240p", {kSame, "VC_libvpx_vp9", 320, 240}, kVorbis),
    Preset("VP9 - 360p", {kSame, "VC_libvpx_vp9", 480, 360}, kVorbis),
    Preset("VP9 - 480p", {kSame, "VC_libvpx_vp9", 640, 480}, kVorbis),
    Preset("VP9 - HD 720p", {kSame, "VC_libvpx_vp9", 1280, 720}, kVorbis),
    Preset("VP9 - HD 1080p", {kSame, "VC_libvpx_vp9", 1920, 1080}, kVorbis),
    Preset("VP9 - QHD 2K", {kSame, "VC_libvpx_vp9", 2560, 1440}, kVorbis),
    Preset("VP9 - UHD 4K", {kSame, "VC_libvpx_vp9", 3840, 2160}, kVorbis),
};

// The sizes of kAsfPresets with VC_wmv2, the first video codec of VF_wmv, in place of
// VC_msmpeg4v3.
constexpr BuiltInPresetRow kWmvPresets[] = {
    Preset("Auto", {kSame, "VC_wmv2", 0, 0}, kWma),
    Preset("240p", {kSame, "VC_wmv2", 320, 240}, kWma),
    Preset("360p", {kSame, "VC_wmv2", 480, 360}, kWma),
    Preset("480p", {kSame, "VC_wmv2", 640, 480}, kWma),
    Preset("HD 720p", {kSame, "VC_wmv2", 1280, 720}, kWma),
    Preset("HD 1080p", {kSame, "VC_wmv2", 1920, 1080}, kWma),
    Preset("QHD 2K", {kSame, "VC_wmv2", 2560, 1440}, kWma),
    Preset("UHD 4K", {kSame, "VC_wmv2", 3840, 2160}, kWma),
};

// Plain MPEG-2 and AC3, the one pair of codecs that VF_wtv lists.
constexpr BuiltInPresetRow kWtvPresets[] = {
    Preset("Auto", {kSame, "VC_mpeg2video", 0, 0}, kAc3),
};

constexpr BuiltInPresetRow kDvdPresets[] = {
    Preset("NTSC - Low Quality", {0, "VC_mpeg2video.DVD", 720, 480, 30000, 1001, 3000000}, kDvdAc3Low),
    Preset("NTSC - Medium Quality", {0, "VC_mpeg2video.DVD", 720, 480, 30000, 1001, 5500000}, kDvdAc3),
    Preset("NTSC - High Quality", {0, "VC_mpeg2video.DVD", 720, 480, 30000, 1001, 7000000}, kDvdAc3),
    Preset("PAL - Low Quality", {0, "VC_mpeg2video.DVD", 720, 576, 25, 1, 3000000}, kDvdAc3Low),
    Preset("PAL - Medium Quality", {0, "VC_mpeg2video.DVD", 720, 576, 25, 1, 5500000}, kDvdAc3),
    Preset("PAL - High Quality", {0, "VC_mpeg2video.DVD", 720, 576, 25, 1, 7000000}, kDvdAc3),
};

constexpr BuiltInPresetRow kSvcdPresets[] = {
    Preset("NTSC", {0, "VC_mpeg2video.SVCD", 480, 480, 30000, 1001, 2415000}, kVcdAudio),
    Preset("PAL", {0, "VC_mpeg2video.SVCD", 480, 576, 25, 1, 2415000}, kVcdAudio),
};

// A quarter of the DVD picture, rounded down in width to 352. Video and audio together make
// 1150000 + 224000 = 1374000 bit/s, fixed because the disc plays at a constant speed.
constexpr BuiltInPresetRow kVcdPresets[] = {
    Preset("NTSC", {0, "VC_mpeg1video.VCD", 352, 240, 30000, 1001, 1150000}, kVcdAudio),
    Preset("PAL", {0, "VC_mpeg1video.VCD", 352, 288, 25, 1, 1150000}, kVcdAudio),
};

// The keys are those of kVideoFormats, in the same order. A new video format needs a line here as
// well as its row there, and since the two are linked by text alone, the compiler does not notice
// a missing or misspelt key. Rows added to an existing array need no change here.
constexpr BuiltInPresetTable kVideoTables[] = {
    {"VF_mp4", kMp4Presets},
    {"VF_3g2", k3g2Presets},
    {"VF_3gp", k3gpPresets},
    {"VF_apng", kApngPresets},
    {"VF_asf", kAsfPresets},
    {"VF_avi", kAviPresets},
    {"VF_dash", kDashPresets},
    {"VF_dv", kDvPresets},
    {"VF_f4v", kF4vPresets},
    {"VF_flm", kFlmPresets},
    {"VF_flv", kFlvPresets},
    {"VF_gif", kGifPresets},
    {"VF_gxf", kGxfPresets},
    {"VF_hls", kHlsPresets},
    {"VF_ismv", kIsmvPresets},
    {"VF_m2v", kM2vPresets},
    {"VF_m4v", kM4vPresets},
    {"VF_mjpeg", kMjpegPresets},
    {"VF_mkv", kMkvPresets},
    {"VF_mov", kMovPresets},
    {"VF_mpeg1", kMpeg1Presets},
    {"VF_mpeg2", kMpeg2Presets},
    {"VF_mxf", kMxfPresets},
    {"VF_nut", kNutPresets},
    {"VF_ogv", kOgvPresets},
    {"VF_rm", kRmPresets},
    {"VF_swf", kSwfPresets},
    {"VF_trp", kTrpPresets},
    {"VF_ts", kTsPresets},
    {"VF_vob", kVobPresets},
    {"VF_webm", kWebmPresets},
    {"VF_wmv", kWmvPresets},
    {"VF_wtv", kWtvPresets},
    {"VF_DVD", kDvdPresets},
    {"VF_SVCD", kSvcdPresets},
    {"VF_VCD", kVcdPresets},
};
// clang-format on

}  // namespace

// Covers the ordinary video formats only; no device or audio key appears in the list. The data is
// constant and lives as long as the program, so the span may be kept.
std::span<const BuiltInPresetTable> VideoFormatPresetTables()
{
  return kVideoTables;
}
