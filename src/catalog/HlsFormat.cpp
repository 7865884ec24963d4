#include "catalog/HlsFormat.h"

CHlsFormat::~CHlsFormat() = default;
