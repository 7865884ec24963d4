/*
 * Checks how playlist text becomes an HlsPlaylist. Parse keeps the lines and gathers every file
 * name it meets, whether on a line of its own or in a tag's URI attribute, into one list of
 * references. Variants and renditions do not repeat the name but hold an index into that list, and
 * a reference holds the index of its line. The tests also cover reading and replacing single
 * attributes and telling a playlist from other text.
 */
#include "engine/hls/HlsPlaylist.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(HlsPlaylist, MediaPlaylistWithTagsThatNameFiles)
{
  // The text mixes CRLF, a lone CR and LF as line ends and starts with a byte order mark. It also
  // puts a comma inside a quoted key name and a blank inside a segment name, neither of which may
  // split the name.
  const QByteArray text =
      "\xEF\xBB\xBF#EXTM3U\r\n#EXT-X-VERSION:6\r\n#EXT-X-MAP:URI=\"init.mp4\",BYTERANGE=\"720@0\"\r\n"
      "#EXT-X-KEY:METHOD=AES-128,URI=\"keys/a,b.key\",IV=0x1\r\n#EXTINF:2.0,\r\n#EXT-X-BYTERANGE:1000@720\r\n"
      "media.mp4\r\n#EXT-X-DISCONTINUITY-SEQUENCE:3\r\n#EXTINF:2.0,\rpart 2.ts\r\n\r\n"
      "#EXT-X-KEY:METHOD=NONE\n#EXT-X-DISCONTINUITY\n#EXTINF:2,\nhttp://example.invalid/x.ts\n";
  const HlsPlaylist playlist = HlsPlaylist::Parse(text);
  EXPECT_TRUE(playlist.hasByteOrderMark);
  EXPECT_TRUE(playlist.hasHeader);
  // Without an end tag the flag stays false, although the rest of the playlist is complete.
  EXPECT_FALSE(playlist.hasEndList);
  EXPECT_TRUE(playlist.hasDiscontinuity);
  EXPECT_TRUE(playlist.hasByteRange);
  // One encrypted stretch is enough: the later METHOD=NONE does not reset the flag.
  EXPECT_TRUE(playlist.isEncrypted);
  EXPECT_FALSE(playlist.IsMaster());
  // The init segment, the key and three media entries make five. The METHOD=NONE tag names no file
  // and adds nothing.
  ASSERT_EQ(playlist.references.size(), 5u);
  EXPECT_EQ(playlist.references[0].kind, HlsReference::Kind::InitSegment);
  EXPECT_EQ(playlist.references[0].uri, QStringLiteral("init.mp4"));
  EXPECT_EQ(playlist.references[1].kind, HlsReference::Kind::Key);
  EXPECT_EQ(playlist.references[1].uri, QStringLiteral("keys/a,b.key"));
  EXPECT_EQ(playlist.references[3].uri, QStringLiteral("part 2.ts"));
  // The stored line number leads back to the line the name came from, which stays correct only if
  // blank lines and all three line endings are counted alike.
  EXPECT_EQ(playlist.lines[playlist.references[3].line], QStringLiteral("part 2.ts"));
  EXPECT_EQ(playlist.SegmentCount(), 3);
}

TEST(HlsPlaylist, MasterPlaylistVariantsAndRenditions)
{
  const QByteArray text =
      "#EXTM3U\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"en\",DEFAULT=NO,URI=\"audio/en.m3u8\"\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"fr\",DEFAULT=YES,URI=\"audio/fr.m3u8\"\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360,CODECS=\"avc1.4d401e,mp4a.40.2\",AUDIO=\"aud\"\n"
      "low/index.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=2500000,RESOLUTION=1280x720\n"
      "high/index.m3u8\n";
  const HlsPlaylist playlist = HlsPlaylist::Parse(text);
  ASSERT_TRUE(playlist.IsMaster());
  ASSERT_EQ(playlist.variants.size(), 2u);
  EXPECT_EQ(playlist.variants[0].width, 640);
  EXPECT_EQ(playlist.variants[0].audioGroup, QStringLiteral("aud"));
  EXPECT_EQ(playlist.variants[1].bandwidth, 2500000);
  // The variant's index must be looked up in references. It is not the variant's own position, as
  // the two audio renditions come before it in the text.
  EXPECT_EQ(playlist.references[playlist.variants[1].reference].uri, QStringLiteral("high/index.m3u8"));
  ASSERT_EQ(playlist.renditions.size(), 2u);
  // The second rendition is the default one, so the flag must come from the DEFAULT attribute and
  // not from the order.
  EXPECT_TRUE(playlist.renditions[1].isDefault);
  EXPECT_EQ(playlist.references[playlist.renditions[1].reference].uri, QStringLiteral("audio/fr.m3u8"));
}

TEST(HlsPlaylist, Attributes)
{
  const QString list = QStringLiteral("METHOD=AES-128,URI=\"a,b=c.key\",IV=0x10");
  // The comma and the equals sign inside the quotes belong to the value, and the quotes themselves
  // are stripped.
  EXPECT_EQ(HlsAttribute(list, QStringLiteral("URI")), QStringLiteral("a,b=c.key"));
  // Attribute names match in any letter case.
  EXPECT_EQ(HlsAttribute(list, QStringLiteral("iv")), QStringLiteral("0x10"));
  EXPECT_EQ(HlsAttribute(list, QStringLiteral("KEYFORMAT")), QString());
  // Only the URI value changes; the attributes around it keep their text and order.
  EXPECT_EQ(HlsReplaceUriAttribute(QStringLiteral("#EXT-X-KEY:") + list, QStringLiteral("/x/y z.key")),
            QStringLiteral("#EXT-X-KEY:METHOD=AES-128,URI=\"/x/y z.key\",IV=0x10"));
  // The old value has no quotes, but the new one gets them, so that a path with a comma stays one
  // value.
  EXPECT_EQ(HlsReplaceUriAttribute(QStringLiteral("#EXT-X-MAP:URI=init.mp4"), QStringLiteral("/i.mp4")),
            QStringLiteral("#EXT-X-MAP:URI=\"/i.mp4\""));
  // Broken input never reads out of bounds.
  for (const char* broken : {"", "=", "URI=\"", "URI", ",,,", "A=\"x\"\"", "URI=\"\",URI=x"})
    HlsAttribute(QString::fromLatin1(broken), QStringLiteral("URI"));
}

TEST(HlsPlaylist, Recognition)
{
  EXPECT_TRUE(HlsPlaylist::LooksLikePlaylist("#EXTM3U\n"));
  EXPECT_TRUE(HlsPlaylist::LooksLikePlaylist("\xEF\xBB\xBF#EXTM3U"));
  // Blank lines and spaces before the header are tolerated.
  EXPECT_TRUE(HlsPlaylist::LooksLikePlaylist("\r\n  #EXTM3U"));
  EXPECT_FALSE(HlsPlaylist::LooksLikePlaylist("seg1.ts\n"));
  EXPECT_FALSE(HlsPlaylist::Parse("seg1.ts\n").hasHeader);
}
