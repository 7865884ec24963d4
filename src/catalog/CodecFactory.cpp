/*
 * Turns a codec key into a new object: the key's table row supplies the data, and the key itself
 * picks the class. Codecs without a class of their own get the general audio or video one.
 */
#include "catalog/CodecFactory.h"

#include "catalog/DcaCodec.h"
#include "catalog/DvVideoCodec.h"
#include "catalog/Mpeg1VideoCodec.h"
#include "catalog/XvidCodec.h"
#include "catalog/tables/CatalogTables.h"

std::unique_ptr<CAudioCodec> CreateAudioCodec(std::string_view key)
{
  const AudioCodecRow* row = FindAudioCodecRow(key);
  // Tested first, as the constructors take the row by reference.
  if (!row)
    return nullptr;
  if (key == "AC_dca")
    return std::make_unique<CDcaCodec>(*row);
  return std::make_unique<CAudioCodec>(*row);
}

std::unique_ptr<CVideoCodec> CreateVideoCodec(std::string_view key)
{
  const VideoCodecRow* row = FindVideoCodecRow(key);
  if (!row)
    return nullptr;
  if (key == "VC_dvvideo")
    return std::make_unique<CDvVideoCodec>(*row);
  // Three table rows, each with its own data, share one class.
  if (key == "VC_libxvid" || key == "VC_libxvid.3g2" || key == "VC_libxvid.3gp")
    return std::make_unique<CXvidCodec>(*row);
  if (key == "VC_mpeg1video")
    return std::make_unique<CMpeg1VideoCodec>(*row);
  return std::make_unique<CVideoCodec>(*row);
}
