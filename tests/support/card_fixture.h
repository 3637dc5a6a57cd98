#pragma once

#include "card_file_copy.h"
#include "faulty_io.h"
#include "scripted_random.h"
#include "temp_folder.h"
#include "transfer_photo.h"
#include "transfer_record.h"

#include <gtest/gtest.h>

// A card mounted as drive F with its camera folder, drive H holding a card without one, and a
// folder of source files.
class CardTest : public ::testing::Test {
public:
    CardTest() {
        std::filesystem::create_directories(camera);
        std::filesystem::create_directories(root.path() / "bare-card");
        std::filesystem::create_directories(sources);
        std::filesystem::create_directories(table);
        std::filesystem::create_directory_symlink(root.path() / "card", table / "f");
        std::filesystem::create_directory_symlink(root.path() / "bare-card", table / "h");
    }

    // Both cards, every folder and file in them.
    std::map<std::string, std::string> cards() const {
        auto contents = treeContents(root.path() / "card");
        for (const auto& [name, content] : treeContents(root.path() / "bare-card"))
            contents["bare-card/" + name] = content;
        return contents;
    }

    std::filesystem::path source(const std::string& name, const std::string& content) {
        const auto path = sources / name;
        writeFile(path, content);
        return path;
    }

    // One press of Execute that draws the given names in turn.
    void transfer(const std::string& sourceText, const std::string& drive = "F",
                  const std::vector<std::string>& names = {"KC123413.JPG"}) {
        ScriptedRandom random(drawsFor(names));
        record.Text1.setText(sourceText);
        record.Text2.setText(drive);
        auto fields = record.fields();
        TransferPhoto(fields, random, copy);
    }

    TempFolder root;
    std::filesystem::path camera = root.path() / "card" / "DCIM" / "100KKC24";
    std::filesystem::path sources = root.path() / "sources";
    std::filesystem::path table = root.path() / "drives";
    FaultyIo io;
    CardFileCopy copy{DriveTable(table), io};
    TransferRecord record;
};
