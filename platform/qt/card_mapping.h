#pragma once

#include "platform/card/card_finder.h"
#include "platform/card/drive_path.h"
#include "platform/card/mount_search.h"
#include "platform/interfaces/drive_mapping.h"
#include "platform/interfaces/message_box.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Maps a letter onto a phone's card that the desktop has mounted, once the user agrees; where
// none is found, onto the folder the user chooses. Each mount is looked at on a thread of its
// own, all within one time limit: a mount whose driver does not answer is left out, and named
// when no card was found.
class CardMapping : public DriveMapping {
public:
    using VolumeList = std::function<std::vector<Volume>()>;
    using FolderChooser = std::function<std::optional<std::filesystem::path>()>;
    using Look = std::function<MountLook(const std::filesystem::path&)>;

    // volumes lists what is mounted without asking any of it; look asks one of them.
    CardMapping(DriveTable table, MessageBoxes& messages, VolumeList volumes,
                FolderChooser chooseFolder, std::string user, Look look = lookAtMount,
                std::chrono::milliseconds patience = std::chrono::milliseconds(2000));

    bool mapsLetters() const override { return true; }
    std::unique_ptr<Found> search(char letter, std::stop_token stop) override;
    std::optional<Choice> ask(char letter, const Found& found) override;
    std::string map(char letter, const Choice& choice, std::stop_token stop) override;

    // What a search found: the cards to offer, in order, and the mounts that did not answer.
    class CardsFound : public Found {
    public:
        std::vector<Volume> cards;
        std::vector<std::filesystem::path> silent;
    };

private:
    std::optional<Choice> askForFolder(char letter, const CardsFound& found);

    DriveTable table_;
    MessageBoxes& messages_;
    VolumeList volumes_;
    FolderChooser chooseFolder_;
    std::string user_;
    Look look_;
    std::chrono::milliseconds patience_;
};

// The folder dialog, in Japanese, opened where the desktop mounts the user's media.
std::optional<std::filesystem::path> chooseCardFolder();

// The name of the user the program runs as.
std::string currentUser();
