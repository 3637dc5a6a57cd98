#include "platform/card/system_error_text.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A number alone tells the user nothing: each text says what it is and what to do.
TEST(SystemErrorText, EveryNumberComesWithWhatToDo) {
    const auto saysWhatToDo = [](const std::string& text, const std::string& number) {
        EXPECT_NE(text.find(number), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with("ください。")) << text;
        EXPECT_FALSE(text.starts_with("（")) << text;
    };
    for (int error = 0; error < 200; ++error)
        saysWhatToDo(errnoText(error), "エラー番号 " + std::to_string(error) + "）");
    for (unsigned long error :
         {0ul, 1ul, 2ul, 5ul, 6ul, 21ul, 32ul, 87ul, 1117ul, 1617ul, 1921ul, 0xC0000005ul})
        saysWhatToDo(windowsErrorText(error), "Windows エラー " + std::to_string(error) + "）");
    EXPECT_EQ(windowsErrorText(6).find("システムエラー"), std::string::npos)
        << "an invalid handle is named: " << windowsErrorText(6);
}

} // namespace
