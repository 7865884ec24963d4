#include "catalog/GifFormat.h"

CGifFormat::~CGifFormat() = default;
