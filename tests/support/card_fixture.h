#pragma once

#include "tests/support/scripted_random.h"
#include "tests/support/temp_folder.h"
#include "transfer/transfer_photo.h"
#include "transfer/transfer_record.h"

#include <cstdlib>
#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/card/win32_file_copy.h"
#include "tests/support/faulty_win32_io.h"
using PlatformCardCopy = Win32FileCopy;
using FaultyPlatformIo = FaultyWin32Io;
#else
#include "platform/card/posix_file_copy.h"
#include "tests/support/faulty_io.h"
using PlatformCardCopy = PosixFileCopy;
using FaultyPlatformIo = FaultyIo;
#endif

#ifdef _WIN32
// What the Wine test runner writes at the root of each drive it makes for the tests. A drive
// without it may be someone's own card or stick, which the fixture would empty.
inline constexpr const char* testCardMarker = "PELMAROK-TEST-CARD.TXT";
inline constexpr const char* testCardMarkerText =
    "A test card of Pelmarok's test runner: its tests empty this drive.\n";
#endif

// A card as drive F with its camera folder, drive H holding a card without one, drive G not
// there, and a folder of source files. On Windows the test runner maps F and H, and a drive it
// did not make is never touched: the test fails instead.
class CardTest : public ::testing::Test {
public:
    CardTest() {
#ifndef _WIN32
        std::filesystem::create_directories(table);
        std::filesystem::create_directory_symlink(cardF, table / "f");
        std::filesystem::create_directory_symlink(cardH, table / "h");
#endif
    }

    void SetUp() override {
#ifdef _WIN32
        for (const auto& card : {cardF, cardH})
            if (readFile(card / testCardMarker) != testCardMarkerText)
                GTEST_FAIL() << "drive " << card.string() << " has no " << testCardMarker
                             << " of the test runner, so it may be a real card and is left "
                                "alone; run the tests through tests/wine/run_with_cards.sh";
#endif
        for (const auto& card : {cardF, cardH}) {
            std::filesystem::create_directories(card);
            // An empty drive root may read as missing: it has no "." entry to find.
            std::error_code empty;
            for (const auto& entry : std::filesystem::directory_iterator(card, empty))
                if (!isMarker(entry.path()))
                    std::filesystem::remove_all(entry.path());
        }
        std::filesystem::create_directories(camera);
        std::filesystem::create_directories(sources);
    }

    // Writes a source file and gives its path as the user would type it.
    std::string source(const std::string& name, const std::string& content) {
        writeFile(sources / pathFromUtf8(name), content);
        return sourceText(name);
    }

    std::string sourceText(const std::string& name) const {
        return utf8(sources / pathFromUtf8(name));
    }

    // Both cards, every folder and file in them.
    std::map<std::string, std::string> cards() const {
        std::map<std::string, std::string> contents;
        for (const auto& [name, content] : treeContents(cardF))
            if (!isMarker(name))
                contents[name] = content;
        for (const auto& [name, content] : treeContents(cardH))
            if (!isMarker(name))
                contents["bare-card/" + name] = content;
        return contents;
    }

    // One press of Execute that draws the given names in turn.
    CopyOutcome transfer(const std::string& sourceText, const std::string& drive = "F",
                         const std::vector<std::string>& names = {"KC123413.JPG"}) {
        CopyProgress quiet;
        return transferWith(quiet, sourceText, drive, names);
    }

    CopyOutcome transferWith(CopyProgress& progress, const std::string& sourceText,
                             const std::string& drive = "F",
                             const std::vector<std::string>& names = {"KC123413.JPG"}) {
        ScriptedRandom random(drawsFor(names));
        record.Text1.setText(sourceText);
        record.Text2.setText(drive);
        auto fields = record.fields();
        return TransferPhoto(fields, random, copy, progress);
    }

    static bool isMarker([[maybe_unused]] const std::filesystem::path& path) {
#ifdef _WIN32
        return path.filename() == testCardMarker;
#else
        return false;
#endif
    }

    TempFolder root;
#ifdef _WIN32
    std::filesystem::path cardF = "F:\\", cardH = "H:\\";
#else
    std::filesystem::path cardF = root.path() / "card", cardH = root.path() / "bare-card";
    std::filesystem::path table = root.path() / "drives";
#endif
    std::filesystem::path camera = cardF / "DCIM" / "100KKC24";
    std::filesystem::path sources = root.path() / "sources";
    FaultyPlatformIo io;
#ifdef _WIN32
    PlatformCardCopy copy{io};
#else
    PlatformCardCopy copy{DriveTable(table), io};
#endif
    TransferRecord record;
};
