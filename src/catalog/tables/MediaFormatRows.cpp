/*
 * Holds the built-in output formats as constant rows in three tables, for video, audio and
 * devices, and hands them out through one list of categories. A caller goes from a category to its
 * formats and finds there the muxer name, the extension and the codec keys on offer. Nothing is
 * computed: the order of the rows, and of the keys inside a string, is itself part of the data.
 * Keys are plain text, so a mistyped one still compiles.
 */
#include "catalog/tables/MediaFormatRows.h"

#include "catalog/MediaTypes.h"

namespace {

// Rows flagged 0x3 name codecs for both streams and rows flagged 0x1 have an empty audio list, so
// flag and lists must change together. A long list such as that of VF_avi is split into adjacent
// literals, which the language joins without a separator. The blank before the closing quote
// therefore has to stay, or VC_mpeg1video and VC_h263 would fuse into one key. Extensions repeat,
// as .mpg does in VF_mpeg1, VF_mpeg2, VF_SVCD and VF_VCD, so only the key identifies a row.
constexpr MediaFormatRow kVideoFormats[] = {
    {"VF_mp4", "MP4", ".mp4", "mp4", 0x3, false, "VC_libx264 VC_libx265 VC_mpeg4 VC_libxvid",
     "AC_aac AC_ac3 AC_libmp3lame.mp4"},
    {"VF_3g2", "3GPP2", ".3g2", "3g2", 0x3, false, "VC_h263.3g2 VC_libx264.3g2 VC_mpeg4.3g2 VC_libxvid.3g2",
     "AC_libopencore_amrnb AC_libvo_amrwbenc AC_aac.3g2"},
    {"VF_3gp", "3GPP", ".3gp", "3gp", 0x3, false, "VC_h263.3gp VC_libx264.3gp VC_mpeg4.3gp VC_libxvid.3gp",
     "AC_libopencore_amrnb AC_libvo_amrwbenc AC_aac.3gp"},
    {"VF_apng", "Animated PNG", ".apng", "apng", 0x1, true, "VC_apng", ""},
    {"VF_asf", "ASF", ".asf", "asf", 0x3, true, "VC_msmpeg4 VC_wmv2 VC_wmv1 VC_msmpeg4v3",
     "AC_libmp3lame AC_mp2 AC_wmav2 AC_wmav1"},
    {"VF_avi", "AVI", ".avi", "avi", 0x3, false,
     "VC_libx264 VC_mpeg4 VC_mpeg4.divx VC_libxvid VC_msmpeg4 VC_msmpeg4v3 VC_msmpeg4v2 VC_mpeg2video VC_mpeg1video "
     "VC_h263 VC_h263p VC_mjpeg VC_huffyuv VC_rawvideo VC_wmv2 VC_wmv1",
     "AC_libmp3lame AC_mp2 AC_aac AC_ac3 AC_pcm_s16le AC_pcm_alaw AC_pcm_mulaw AC_adpcm_ima_wav AC_adpcm_ms AC_wmav2 "
     "AC_wmav1 AC_dca"},
    {"VF_dash", "DASH", ".mpd", "dash", 0x3, true, "VC_libx264", "AC_aac"},
    {"VF_dv", "DV", ".dv", "dv", 0x3, true, "VC_dvvideo", "AC_pcm_s16le.dv"},
    {"VF_f4v", "F4V", ".f4v", "f4v", 0x3, true, "VC_libx264", "AC_aac"},
    {"VF_flm", "Adobe Filmstrip", ".flm", "filmstrip", 0x1, true, "VC_rawvideo", ""},
    {"VF_flv", "FLV", ".flv", "flv", 0x3, false, "VC_flv VC_libx264", "AC_libmp3lame.flv AC_aac"},
    {"VF_gif", "Animated GIF", ".gif", "gif", 0x1, false, "VC_gif", ""},
    {"VF_gxf", "GXF", ".gxf", "gxf", 0x3, true, "VC_mpeg2video", "AC_pcm_s16le.gxf"},
    {"VF_hls", "HLS", ".m3u8", "hls", 0x3, false, "VC_libx264", "AC_aac"},
    {"VF_ismv", "ISMV", ".ismv", "ismv", 0x3, true, "VC_libx264", "AC_aac"},
    {"VF_m2v", "MPEG-2 Video", ".m2v", "mpeg2video", 0x1, true, "VC_mpeg2video", ""},
    {"VF_m4v", "M4V", ".m4v", "m4v", 0x3, true, "VC_libx264 VC_mpeg4 VC_libxvid", "AC_aac"},
    {"VF_mjpeg", "MJPEG", ".mjpeg", "mjpeg", 0x1, true, "VC_mjpeg", ""},
    {"VF_mkv", "MKV", ".mkv", "matroska", 0x3, false,
     "VC_libx264 VC_mpeg4 VC_libxvid VC_libx265 VC_libtheora VC_libvpx_vp9 VC_mpeg2video VC_mjpeg VC_dvvideo",
     "AC_aac AC_ac3 AC_libmp3lame AC_libvorbis AC_libopus AC_mp2 AC_pcm_s16le AC_dca AC_alac"},
    {"VF_mov", "MOV", ".mov", "mov", 0x3, false, "VC_libx264 VC_mpeg4 VC_libxvid VC_mjpeg",
     "AC_aac AC_libmp3lame AC_alac"},
    {"VF_mpeg1", "MPEG-1", ".mpg", "mpeg", 0x3, true, "VC_mpeg1video", "AC_mp2 AC_libmp3lame"},
    {"VF_mpeg2", "MPEG-2", ".mpg", "mpeg", 0x3, true, "VC_mpeg2video", "AC_mp2 AC_ac3"},
    {"VF_mxf", "MXF", ".mxf", "mxf", 0x3, true, "VC_mpeg2video", "AC_pcm_s16le.mxf"},
    {"VF_nut", "NUT", ".nut", "nut", 0x3, true, "VC_mpeg4", "AC_libvorbis AC_libmp3lame AC_mp2"},
    {"VF_ogv", "Ogg Video", ".ogv", "ogv", 0x3, false, "VC_libtheora", "AC_libvorbis AC_flac"},
    {"VF_rm", "RealVideo", ".rm", "rm", 0x3, true, "VC_rv20 VC_rv10", "AC_ac3"},
    {"VF_swf", "SWF", ".swf", "swf", 0x3, true, "VC_flv VC_mjpeg", "AC_libmp3lame.flv"},
    {"VF_trp", "TRP", ".trp", "mpegts", 0x3, true, "VC_mpeg2video.ts VC_libx264.ts", "AC_ac3"},
    {"VF_ts", "TS", ".ts", "mpegts", 0x3, false, "VC_mpeg2video.ts VC_libx264.ts",
     "AC_mp2 AC_ac3 AC_libmp3lame AC_aac"},
    {"VF_vob", "VOB", ".vob", "vob", 0x3, false, "VC_mpeg2video.DVD", "AC_ac3.DVD AC_mp2.DVD"},
    {"VF_webm", "WEBM", ".webm", "webm", 0x3, false, "VC_libvpx VC_libvpx_vp9", "AC_libvorbis"},
    {"VF_wmv", "WMV", ".wmv", "asf", 0x3, false, "VC_wmv2 VC_wmv1 VC_msmpeg4",
     "AC_wmav2 AC_wmav1 AC_libmp3lame AC_mp2"},
    {"VF_wtv", "WTV", ".wtv", "wtv", 0x3, true, "VC_mpeg2video", "AC_ac3"},
    {"VF_DVD", "DVD", ".vob", "dvd", 0x3, false, "VC_mpeg2video.DVD", "AC_ac3.DVD"},
    {"VF_SVCD", "SVCD", ".mpg", "svcd", 0x3, true, "VC_mpeg2video.SVCD", "AC_mp2.VCD"},
    {"VF_VCD", "VCD", ".mpg", "vcd", 0x3, true, "VC_mpeg1video.VCD", "AC_mp2.VCD"},
};

// Every row is flagged 0x2 and has an empty video list. The muxer does not follow from the
// extension: AF_gsm goes through the wav muxer under a .gsm name, and four rows share ipod.
// AF_alac and AF_m4a have both .m4a and ipod in common and differ in their codecs: the first
// offers AC_alac alone, the second starts with AC_aac and keeps AC_alac as the alternative.
constexpr MediaFormatRow kAudioFormats[] = {
    {"AF_mp3", "MP3", ".mp3", "mp3", 0x2, false, "", "AC_libmp3lame"},
    {"AF_aac", "AAC", ".aac", "adts", 0x2, false, "", "AC_aac"},
    {"AF_ac3", "AC3", ".ac3", "ac3", 0x2, false, "", "AC_ac3"},
    {"AF_adx", "ADX", ".adx", "adx", 0x2, true, "", "AC_adpcm_adx"},
    {"AF_aiff", "AIFF", ".aiff", "aiff", 0x2, true, "", "AC_pcm_s16be AC_pcm_s24be"},
    {"AF_alac", "ALAC", ".m4a", "ipod", 0x2, true, "", "AC_alac"},
    {"AF_amr", "AMR", ".amr", "amr", 0x2, true, "", "AC_libopencore_amrnb AC_libvo_amrwbenc"},
    {"AF_ast", "AST", ".ast", "ast", 0x2, true, "", "AC_pcm_s16be_planar"},
    {"AF_au", "AU", ".au", "au", 0x2, true, "", "AC_pcm_s16be AC_pcm_alaw AC_pcm_mulaw AC_pcm_s8"},
    {"AF_caf", "CAF", ".caf", "caf", 0x2, true, "", "AC_pcm_s16be"},
    {"AF_dts", "DTS", ".dts", "dts", 0x2, true, "", "AC_dca"},
    {"AF_flac", "FLAC", ".flac", "flac", 0x2, false, "", "AC_flac"},
    {"AF_gsm", "GSM", ".gsm", "wav", 0x2, true, "", "AC_libgsm_ms"},
    {"AF_ilbc", "iLBC", ".ilbc", "ilbc", 0x2, true, "", "AC_libilbc"},
    {"AF_m4a", "M4A", ".m4a", "ipod", 0x2, false, "", "AC_aac AC_alac"},
    {"AF_m4b", "M4B", ".m4b", "ipod", 0x2, true, "", "AC_aac AC_alac"},
    {"AF_m4r", "M4R", ".m4r", "ipod", 0x2, true, "", "AC_aac AC_alac"},
    {"AF_mka", "MKA", ".mka", "matroska", 0x2, false, "", "AC_aac AC_ac3 AC_libmp3lame AC_alac AC_libvorbis"},
    {"AF_mmf", "MMF", ".mmf", "mmf", 0x2, true, "", "AC_adpcm_yamaha"},
    {"AF_mp2", "MP2", ".mp2", "mp2", 0x2, false, "", "AC_mp2"},
    {"AF_oga", "Ogg Audio", ".oga", "oga", 0x2, true, "", "AC_flac"},
    {"AF_ogg", "Ogg", ".ogg", "ogg", 0x2, false, "", "AC_libvorbis AC_flac"},
    {"AF_opus", "Opus", ".opus", "opus", 0x2, false, "", "AC_libopus"},
    {"AF_spx", "Speex", ".spx", "spx", 0x2, false, "", "AC_libspeex"},
    {"AF_w64", "Sony Wave64", ".w64", "w64", 0x2, true, "", "AC_pcm_s16le"},
    {"AF_wav", "WAV", ".wav", "wav", 0x2, false, "",
     "AC_pcm_s16le AC_pcm_s24le AC_pcm_u8 AC_pcm_alaw AC_pcm_mulaw AC_adpcm_ms AC_adpcm_ima_wav"},
    {"AF_wma", "WMA", ".wma", "asf", 0x2, false, "", "AC_wmav2 AC_wmav1"},
    {"AF_wv", "WavPack", ".wv", "wv", 0x2, true, "", "AC_wavpack"},
};

// All rows write .mp4 through the mp4 muxer, so beyond key and name only the codec keys and the
// hidden flag can differ. The flags are 0x103, the 0x3 of a format with both streams plus a bit
// that the other two tables do not use. Many rows share the codec keys ending in .Android, while
// others, such as VF_Sony and VF_TV, use the plain ones. Keys start with VF_ as in kVideoFormats,
// so a new device must not repeat a key from there.
constexpr MediaFormatRow kDeviceFormats[] = {
    {"VF_Apple", "Apple", ".mp4", "mp4", 0x103, false, "VC_libx264.Apple VC_mpeg4.Apple", "AC_aac.Apple"},
    {"VF_Amazon", "Amazon", ".mp4", "mp4", 0x103, false, "VC_libx264.Android VC_mpeg4.Android", "AC_aac.Android"},
    {"VF_Android", "Android", ".mp4", "mp4", 0x103, false, "VC_libx264.Android VC_mpeg4.Android", "AC_aac.Android"},
    {"VF_BlackBerry", "BlackBerry", ".mp4", "mp4", 0x103, true, "VC_libx264.BlackBerry VC_mpeg4.BlackBerry",
     "AC_aac.BlackBerry AC_libmp3lame"},
    {"VF_Google", "Google", ".mp4", "mp4", 0x103, false, "VC_libx264.Android VC_mpeg4.Android",
     "AC_aac.Android AC_libmp3lame"},
    {"VF_HTC", "HTC", ".mp4", "mp4", 0x103, true, "VC_libx264.Android VC_mpeg4.Android", "AC_aac.Android"},
    {"VF_Huawei", "Huawei", ".mp4", "mp4", 0x103, false, "VC_libx264.Android VC_mpeg4.Android", "AC_aac.Android"},
    {"VF_Lenovo", "Lenovo", ".mp4", "mp4", 0x103, false, "VC_libx264.Android VC_mpeg4.Android", "AC_aac.Android"},
    {"VF_LG", "LG", ".mp4", "mp4", 0x103, true, "VC_libx264.Android VC_mpeg4.Android", "AC_aac.Android"},
    {"VF_Microsoft", "Microsoft", ".mp4", "mp4", 0x103, false, "VC_libx264 VC_mpeg4", "AC_aac"},
    {"VF_Motorola", "Motorola", ".mp4", "mp4", 0x103, false, "VC_libx264.Android VC_mpeg4.Android", "AC_aac.Android"},
    {"VF_Nintendo", "Nintendo", ".mp4", "mp4", 0x103, false, "VC_libx264 VC_mpeg4", "AC_aac"},
    {"VF_Nokia", "Nokia", ".mp4", "mp4", 0x103, true, "VC_libx264 VC_mpeg4", "AC_aac"},
    {"VF_Samsung", "Samsung", ".mp4", "mp4", 0x103, false, "VC_libx264.Android VC_mpeg4.Android", "AC_aac.Android"},
    {"VF_Sony", "Sony", ".mp4", "mp4", 0x103, false, "VC_libx264 VC_mpeg4", "AC_aac"},
    {"VF_Tablet", "Tablet", ".mp4", "mp4", 0x103, false, "VC_libx264 VC_mpeg4", "AC_aac"},
    {"VF_TV", "TV", ".mp4", "mp4", 0x103, false, "VC_libx264 VC_mpeg4", "AC_aac"},
    {"VF_WindowsPhone", "Windows Phone", ".mp4", "mp4", 0x103, true, "VC_libx264.WindowsPhone VC_mpeg4.WindowsPhone",
     "AC_aac.WindowsPhone"},
    {"VF_Xiaomi", "Xiaomi", ".mp4", "mp4", 0x103, false, "VC_libx264.Android VC_mpeg4.Android", "AC_aac.Android"},
};
// Each formats span takes its length from the array it is built from, so a row added to a table
// needs no count updated here. MEDIA_DEVICE sets the last category apart, since its rows are video
// formats as well.
constexpr MediaCategoryRow kCategories[] = {
    {"MFC_Video", "Video", 1, MEDIA_CATEGORY, kVideoFormats},
    {"MFC_Audio", "Audio", 2, MEDIA_CATEGORY, kAudioFormats},
    {"MFC_Video_Devices", "Device", 0, MEDIA_CATEGORY | MEDIA_DEVICE, kDeviceFormats},
};

}  // namespace

// The span points at constant data with static storage: it stays valid for the whole run, and
// several threads may read it at once.
std::span<const MediaCategoryRow> MediaCategoryRows()
{
  return kCategories;
}
