#pragma once

#include <memory>

class CMediaFormat;
struct MediaFormatRow;

// The format object of a row: the class of its own for formats whose
// pipeline differs, the plain format otherwise.
std::unique_ptr<CMediaFormat> CreateMediaFormat(const MediaFormatRow& row);
