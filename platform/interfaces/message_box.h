#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Modal boxes with one OK button and the program's name as title. Texts are UTF-8.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // No icon; returns when the user has closed it.
    virtual void show(const std::string& text) = 0;
    // The same with an error icon, for a command that failed.
    virtual void showError(const std::string& text) = 0;
    // With a warning icon, for a command that worked but leaves a doubt.
    virtual void showWarning(const std::string& text) = 0;
    // はい and いいえ, はい the default; true for はい.
    virtual bool ask(const std::string& question) = 0;
    // The same with a list to pick from; the index picked, or nothing for いいえ.
    virtual std::optional<int> choose(const std::string& question,
                                      const std::vector<std::string>& items) = 0;
};

inline constexpr std::string_view ApplicationTitle = "Pelmarok";
