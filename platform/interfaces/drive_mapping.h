#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

// Offers to make a drive letter that names no card mean a phone's card that is mounted. In three
// steps, so that nothing that looks at a mount runs on the window's thread: a search beside the
// window, a question on it, and the mapping beside it again.
class DriveMapping {
public:
    // What a search found, for the question; made and read by the mapping alone.
    class Found {
    public:
        virtual ~Found() = default;
    };
    // What the user chose for the letter.
    struct Choice {
        std::filesystem::path folder;
        // Picked in the folder dialog, so not yet known to be a phone's card.
        bool chosenByHand = false;
    };

    virtual ~DriveMapping() = default;
    // Whether letters can be mapped here at all.
    virtual bool mapsLetters() const = 0;
    // Beside the window: what the letter could be mapped onto. No look at a mount waits
    // unbounded, and a stop ends the search at once.
    virtual std::unique_ptr<Found> search(char letter, std::stop_token stop) = 0;
    // On the window's thread: asks the user about what was found; nothing when they declined.
    virtual std::optional<Choice> ask(char letter, const Found& found) = 0;
    // Beside the window: maps the letter onto the choice, a folder chosen by hand once it is
    // shown to be a phone's card. Throws TransferError; returns a warning for the window to
    // show, or nothing.
    virtual std::string map(char letter, const Choice& choice, std::stop_token stop) = 0;
};

// Where drive letters are the system's own, there is nothing to map.
class SystemDriveLetters : public DriveMapping {
public:
    bool mapsLetters() const override { return false; }
    std::unique_ptr<Found> search(char, std::stop_token) override { return nullptr; }
    std::optional<Choice> ask(char, const Found&) override { return std::nullopt; }
    std::string map(char, const Choice&, std::stop_token) override { return {}; }
};
