#pragma once

#include "platform/random/random_source.h"
#include "transfer/transfer_fields.h"

#include <string>
#include <vector>

// A draw in [0, 1) gives 1, 2, 3 or 4.
int PhotoDigit(float draw);

// "KC", six digits 1 to 4, ".JPG", built up in Text4 with each digit passing through Text5.
std::string GeneratePhotoName(RandomSource& random, TextSlot& Text5, TextSlot& Text4);

// Every photo name, in order: 4096 of them.
const std::vector<std::string>& AllPhotoNames();
