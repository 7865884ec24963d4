#pragma once

#include <memory>
#include <string_view>

class CAudioCodec;
class CVideoCodec;

// A new codec object built from its row of the built-in table; null for an
// unknown key. Every call gives a fresh object: formats never share codecs.
std::unique_ptr<CAudioCodec> CreateAudioCodec(std::string_view key);
std::unique_ptr<CVideoCodec> CreateVideoCodec(std::string_view key);
