/*
 * Makes photo names in two ways: one at random, digit by digit through the text slots, the other
 * as a full list built on first use. Both must spell names alike, because free names are found by
 * matching the list against a folder.
 */
#include "transfer/photo_name.h"

#include <cmath>

int PhotoDigit(float draw) {
    // In double: in float, 4 * (1 - 2^-24) + 1 rounds up to 5.
    return static_cast<int>(std::floor(static_cast<double>(draw) * 4.0 + 1.0));
}

std::string GeneratePhotoName(RandomSource& random, TextSlot& Text5, TextSlot& Text4) {
    constexpr int digits = 6;
    for (int pass = 1; pass <= digits; ++pass) {
        random.reseed();
        const float digit = static_cast<float>(PhotoDigit(random.next()));
        Text5.setText(std::to_string(static_cast<int>(digit)));
        // The first pass overwrites Text4, so nothing of an earlier name survives.
        if (pass == 1)
            Text4.setText("KC" + Text5.text());
        else if (pass < digits)
            Text4.setText(Text4.text() + Text5.text());
        else
            Text4.setText(Text4.text() + Text5.text() + ".JPG");
    }
    return Text4.text();
}

const std::vector<std::string>& AllPhotoNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (int index = 0; index < 4096; ++index) {
            std::string name = "KC";
            // Each pair of bits gives a digit, highest first: index 27 is 00 00 00 01 10 11, hence
            // KC111234.JPG.
            for (int shift = 10; shift >= 0; shift -= 2)
                name += static_cast<char>('1' + ((index >> shift) & 3));
            all.push_back(name + ".JPG");
        }
        return all;
    }();
    return names;
}
