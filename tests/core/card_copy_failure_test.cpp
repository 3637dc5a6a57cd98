/*
 * Runs one photo transfer for each prepared fault and checks that it fails with the expected
 * cause, a message that names the right thing, and an unchanged card. A row's arrange function
 * plants the fault in the fixture's files or in the FaultyPlatformIo switches and returns the
 * source and drive texts. The single test body hands these to transfer and examines the
 * TransferError it catches. Arranging comes before the cards are recorded, because some rows alter
 * a card themselves. Rows that depend on one system's behaviour sit behind _WIN32.
 */
#include "platform/interfaces/transfer_error.h"
#include "tests/support/card_fixture.h"

#include <functional>
#ifndef _WIN32
#include <cerrno>
#include <sys/stat.h>
#endif

namespace {

// What the message names: a path, the drive, or that no file was chosen.
enum class Names { Source, Destination, CameraFolder, Drive, NoFile };

// One row of the table. The text in what serves twice: it is printed when a check fails, and the
// test's name is made from it.
struct FailureCase {
    const char* what;
    TransferFailure failure;
    Names names;
    // Prepares the fault and returns the source text and the drive text.
    std::function<std::pair<std::string, std::string>(CardTest&, FaultyPlatformIo&)> arrange;
    // Part of the system's reason, which is given in Japanese.
    const char* detail = nullptr;
};

// GoogleTest finds this function by argument-dependent lookup and prints the row's text instead of
// the raw bytes of the struct.
void PrintTo(const FailureCase& failureCase, std::ostream* out) {
    *out << failureCase.what;
}

// Joins the card fixture with the row under test, which the body reads through GetParam().
class CardCopyFailure : public CardTest, public ::testing::WithParamInterface<FailureCase> {};

// Leaves the traces of an earlier save, provokes the row's failure, then checks the error and
// after it the card and the window's fields.
TEST_P(CardCopyFailure, ReportsTheCauseAndLeavesTheCardAsItWas) {
    // An unrelated photo, so that the comparison at the end also shows a transfer that harms what
    // was there before.
    writeFile(camera / "KC444444.JPG", "earlier photo");
    // 3 << 20 is 3145728 bytes, so a fault set for 1 << 20 written bytes strikes with a third of
    // the photo already on the card.
    source("large.jpg", randomBytes(3 << 20, 5));
    // The label and the timer are set as after a successful save. Otherwise the checks at the end
    // could not tell a cleared field from one that was never filled.
    record.Label3.setText("KC444444.JPGという名前で保存しました。");
    record.Timer1.setInterval(5000);
    // Must run before the snapshot below: a row may replace the camera folder or put files on card
    // H, and those changes are not the transfer's doing.
    const auto [sourceText, drive] = GetParam().arrange(*this, io);
    const auto cardsBefore = cards();
    try {
        transfer(sourceText, drive);
        // FAIL returns from the test body, so the checks after the catch block run only once a
        // TransferError has been caught.
        FAIL() << "no error";
    } catch (const TransferError& error) {
        // Compared through failureName so that a mismatch is reported by name and not as a bare
        // enum value.
        EXPECT_EQ(failureName(error.failure()), failureName(GetParam().failure));
        // The full path as the window built it, for drive F this is F:\DCIM\100KKC24\KC123413.JPG.
        const std::string destination = record.Text3.text();
        // Indexed by the value of Names, so the entries must keep the order of that enum, from
        // Source at 0 to NoFile at 4. The opening bracket ties a path to the start of a quotation.
        // Cutting at the last backslash turns F:\DCIM\100KKC24\KC123413.JPG into the camera folder
        // F:\DCIM\100KKC24.
        const std::string named[] = {"「" + sourceText, "「" + destination,
                                     "「" + destination.substr(0, destination.rfind('\\')),
                                     "ドライブ " + drive, "ファイルが選ばれていません"};
        EXPECT_NE(std::string(error.what()).find(named[static_cast<int>(GetParam().names)]),
                  std::string::npos)
            << error.what();
        if (error.failure() == TransferFailure::DriveNotFound) {
            // This holds for an unmapped source drive too, where the message quotes the source
            // path instead.
            EXPECT_EQ(std::string(error.what()).find("KC123413"), std::string::npos)
                << "quotes a photo name that was never made: " << error.what();
        }
        // The letter the window offers to map is the one the message names.
        if (error.failure() == TransferFailure::DriveNotFound ||
            error.failure() == TransferFailure::CardNotInserted ||
            error.failure() == TransferFailure::DriveNotACard) {
            // The letter is taken from the error and not from the drive text, since the missing
            // drive may be the source's while the drive field names another.
            EXPECT_NE(std::string(error.what()).find("ドライブ " + std::string(1, error.letter())),
                      std::string::npos)
                << error.letter() << ": " << error.what();
        } else {
            // The other causes carry the null character, which leaves the window no letter to
            // offer.
            EXPECT_EQ(error.letter(), 0) << error.what();
        }
        // A user told only what went wrong is left stuck: each message also says what to do.
        EXPECT_NE(std::string(error.what()).find("ください"), std::string::npos) << error.what();
        if (GetParam().names == Names::Source) {
            // The searched words mean write-protected, which can be said of a card but not of a
            // file that is being read.
            EXPECT_EQ(std::string(error.what()).find("書き込み禁止"), std::string::npos)
                << "a source is only read: " << error.what();
        }
        // Null skips this check, for rows where the cause and the named path say enough.
        if (GetParam().detail != nullptr) {
            EXPECT_NE(std::string(error.what()).find(GetParam().detail), std::string::npos)
                << error.what();
        }
#ifndef _WIN32
        // The window maps the letter when asked again; no terminal is needed.
        if (error.failure() == TransferFailure::DriveNotFound) {
            // The searched words tell the user to press the Run button once more.
            EXPECT_NE(std::string(error.what()).find("もう一度「実行」を押すと"), std::string::npos)
                << error.what();
        }
#endif
    }
    // Compared with the state after arranging, so no temporary and no part of the photo may stay
    // behind, and a leftover that a row planted itself must still be there.
    EXPECT_EQ(cards(), cardsBefore);
    EXPECT_EQ(record.Label3.text(), "") << "the earlier confirmation no longer holds";
    EXPECT_EQ(record.Timer1.interval(), 0) << "its clear would empty the source field";
    // KC123413.JPG is the name a transfer gets here when the test supplies none. It stays in its
    // field although no such photo was made.
    EXPECT_EQ(record.Text4.text(), "KC123413.JPG");
}

#ifdef _WIN32
// Windows reserves this name for a device in any folder, so no file has to be created.
const char* const nullDevice = "NUL";
#else
// Reading this device never reaches an end, so a copy that did not check the kind of its source
// first would run on.
const char* const nullDevice = "/dev/zero";
#endif

// The card's file system is FAT, as each system names it.
void showFat(FaultyPlatformIo& faults) {
#ifdef _WIN32
    // Only the reported name changes. The test folder keeps its real file system, which may well
    // accept a huge file, so the refusal has to come from the copy's own size check.
    faults.fileSystemNameShown = L"FAT32";
#else
    // The name also brings in the rules of this driver that rows below rely on: its 2 GiB limit
    // and the separate flush of its device.
    faults.fileSystemNameShown = "fuse.fusefat";
#endif
}

// The drive's folder is a mounted card's root, as every drive of Windows is.
void showMounted([[maybe_unused]] FaultyPlatformIo& faults) {
#ifndef _WIN32
    // The test's card is a plain folder. Shown as a mount root, it counts as a card that lacks its
    // camera folder; otherwise an empty one would count as a mount point without its card.
    faults.mountRoot = true;
#endif
}

// The usual texts: the 3 MiB file that the test body wrote before arranging, and drive F, whose
// card has a camera folder. A row that starts from them fails through the fault it plants and
// nothing else.
std::pair<std::string, std::string> largeSource(CardTest& test) {
    return {test.sourceText("large.jpg"), "F"};
}

// Called while the tests are being registered, before a fixture exists. That is why the rows hold
// functions: paths and files come about when the test body calls arrange.
std::vector<FailureCase> failureCases() {
    return {

        FailureCase{
            "prompt text as source", TransferFailure::SourceMissing, Names::NoFile,
            [](CardTest&, FaultyPlatformIo&) {
                // The prompt that asks for a file. Left in the field, it must count as no choice
                // made and not as a path that cannot be found.
                return std::pair<std::string, std::string>{"miniSDへ移動させるファイルを選択", "F"};
            },
            "「開く」でファイルを選ぶか"},
        FailureCase{"empty source", TransferFailure::SourceMissing, Names::NoFile,
                    [](CardTest&, FaultyPlatformIo&) {
                        return std::pair<std::string, std::string>{"", "F"};
                    },
                    "「開く」でファイルを選ぶか"},
        FailureCase{"mistyped path", TransferFailure::SourceMissing, Names::Source,
                    [](CardTest& card, FaultyPlatformIo&) {
                        // No file of this name is created: the extension has two letters swapped,
                        // and the message must quote the path as typed.
                        return std::pair{card.sourceText("hana.jgp"), std::string("F")};
                    }},
        FailureCase{"mistyped path and unmapped drive", TransferFailure::SourceMissing,
                    Names::Source,
                    [](CardTest& card, FaultyPlatformIo&) {
                        // Two faults at once, a missing file and an unmapped drive. The expected
                        // cause is the source, so this row fixes which of the two is reported.
                        return std::pair{card.sourceText("hana.jgp"), std::string("G")};
                    }},
        FailureCase{"folder as source", TransferFailure::SourceNotRegular, Names::Source,
                    [](CardTest& card, FaultyPlatformIo&) {
                        // The folder that holds the sources exists, so a check for existence alone
                        // would let it through.
                        return std::pair{utf8(card.sources), std::string("F")};
                    }},
#ifndef _WIN32
        FailureCase{"FIFO as source", TransferFailure::SourceNotRegular, Names::Source,
                    [](CardTest& card, FaultyPlatformIo&) {
                        // Opening a FIFO for reading normally blocks until a writer comes, so a
                        // copy that opened it without checking its kind would hang the test.
                        const auto fifo = card.root.path() / "fifo";
                        ::mkfifo(fifo.c_str(), 0600);
                        return std::pair{fifo.string(), std::string("F")};
                    }},
#endif
        FailureCase{"device as source", TransferFailure::SourceNotRegular, Names::Source,
                    [](CardTest&, FaultyPlatformIo&) {
                        return std::pair<std::string, std::string>{nullDevice, "F"};
                    }},
        FailureCase{"source refused", TransferFailure::SourceUnreadable, Names::Source,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        auto texts = largeSource(card);
                        // The fault is tied to this one path, so that opening other files still
                        // works and the blame can fall on the source alone.
                        faults.sourceOpenFailsFor = texts.first;
                        faults.sourceOpenFault = Fault::AccessDenied;
                        return texts;
                    }},
#ifdef _WIN32
        FailureCase{"source in use by another program", TransferFailure::SourceInUse, Names::Source,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        auto texts = largeSource(card);
                        faults.sourceOpenFailsFor = texts.first;
                        // Windows refuses an open that conflicts with the sharing mode of another
                        // program, hence a cause apart from a plain refusal.
                        faults.sourceOpenFault = Fault::InUse;
                        return texts;
                    }},
#else
        FailureCase{"link loop as source", TransferFailure::LinkLoop, Names::Source,
                    [](CardTest& card, FaultyPlatformIo&) {
                        // The links name each other, so resolving loop-a leads to loop-b, back to
                        // loop-a and so on until the system gives up.
                        std::filesystem::create_symlink("loop-b", card.sources / "loop-a");
                        std::filesystem::create_symlink("loop-a", card.sources / "loop-b");
                        return std::pair{card.sourceText("loop-a"), std::string("F")};
                    }},
        FailureCase{
            "source name too long", TransferFailure::PathTooLong, Names::Source,
            [](CardTest& card, FaultyPlatformIo&) {
                // 300 letters and the extension make a name of 304 bytes, more than the 255 that
                // Linux file systems commonly allow.
                return std::pair{card.sourceText(std::string(300, 'a') + ".jpg"), std::string("F")};
            }},
#endif
        FailureCase{"source path too long, as the system says", TransferFailure::PathTooLong,
                    Names::Source,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        auto texts = largeSource(card);
                        // The error is planted at the look-up and needs no real long name, so this
                        // row runs on Windows as well.
                        faults.lookupFailsFor = texts.first;
                        faults.lookupFault = Fault::NameTooLong;
                        return texts;
                    }},
        FailureCase{"source behind a link loop, as the system says", TransferFailure::LinkLoop,
                    Names::Source,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        auto texts = largeSource(card);
                        // Planted like the long path above, so that the cause is covered on
                        // Windows too, where the row with real links is left out.
                        faults.lookupFailsFor = texts.first;
                        faults.lookupFault = Fault::LinkLoop;
                        return texts;
                    }},
        FailureCase{"source read error in mid-copy", TransferFailure::SourceUnreadable,
                    Names::Source,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        // The first read succeeds and the second fails. The error comes in the
                        // middle of the copy but must still be blamed on the source, not on the
                        // card.
                        faults.secondReadFault = Fault::Io;
                        return largeSource(card);
                    }},
        FailureCase{"unmapped drive", TransferFailure::DriveNotFound, Names::Drive,
                    [](CardTest& card, FaultyPlatformIo&) {
                        // The source exists, which leaves the unmapped letter G as the sole fault.
                        return std::pair{largeSource(card).first, std::string("G")};
                    }},
        // Both systems name the source's own drive, not the drive field's.
        FailureCase{"source on an unmapped drive", TransferFailure::DriveNotFound, Names::Source,
                    [](CardTest&, FaultyPlatformIo&) {
                        // F is mapped and G is not, so a message about the drive field would send
                        // the user to the wrong place.
                        return std::pair<std::string, std::string>{"G:\\写真\\a.jpg", "F"};
                    },
                    "のドライブ G が見つかりません"},
        FailureCase{"drive text with colon", TransferFailure::InvalidDestination,
                    Names::Destination,
                    [](CardTest& card, FaultyPlatformIo&) {
                        // The colon is added when the destination is built, so typing one gives
                        // F::\DCIM\100KKC24\KC123413.JPG, which names no drive.
                        return std::pair{largeSource(card).first, std::string("F:")};
                    }},
        FailureCase{"drive text with a colon, told how to type it",
                    TransferFailure::InvalidDestination, Names::Destination,
                    [](CardTest& card, FaultyPlatformIo&) {
                        // A lower-case f alone is accepted, so the colon is what makes this text
                        // invalid. The detail checks that the message shows the right form.
                        return std::pair{largeSource(card).first, std::string("f:")};
                    },
                    "「F」のように、半角の英字1文字だけ"},
        FailureCase{"full-width drive letter", TransferFailure::InvalidDestination,
                    Names::Destination,
                    [](CardTest& card, FaultyPlatformIo&) {
                        // This character looks like the letter F but is U+FF26, three bytes in
                        // UTF-8, and must not be taken for a drive letter.
                        return std::pair{largeSource(card).first, std::string("Ｆ")};
                    },
                    "「F」のように、半角の英字1文字だけ"},
        FailureCase{"4 GiB onto FAT", TransferFailure::TooLargeForCard, Names::Source,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        showFat(faults);
                        const auto huge = card.sources / "huge.jpg";
                        writeFile(huge, "");
                        // 1 << 32 is 4294967296 bytes, one more than the largest file FAT32 can
                        // hold. The wide type is needed because shifting a 32-bit int that far is
                        // undefined. Resizing sets the length without writing the bytes one by
                        // one.
                        std::filesystem::resize_file(huge, std::uintmax_t{1} << 32);
                        return std::pair{card.sourceText("huge.jpg"), std::string("F")};
                    },
                    "4 GB"},
        FailureCase{"a write refused at the file system's size limit",
                    TransferFailure::TooLargeForCard, Names::Source,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        // The photo's 3 MiB are far below FAT's limit, so nothing can be noticed
                        // beforehand: the limit shows itself in a write refused after 1048576
                        // bytes.
                        faults.writeFailsAfter = 1 << 20;
                        faults.writeFault = Fault::FileTooLarge;
                        return largeSource(card);
                    },
                    "4 GB"},
        FailureCase{"camera folder a file", TransferFailure::CameraFolderNotAFolder,
                    Names::CameraFolder,
                    [](CardTest& card, FaultyPlatformIo&) {
                        // The folder goes together with the earlier photo in it, and a file takes
                        // its name. The snapshot is taken afterwards, so that file has to survive
                        // the transfer.
                        std::filesystem::remove_all(card.camera);
                        writeFile(card.camera, "not a folder");
                        return largeSource(card);
                    },
                    "ファイルがあります"},
        FailureCase{"card without camera folder", TransferFailure::CameraFolderMissing,
                    Names::CameraFolder,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        // H is mapped but has no DCIM. Shown as mounted, it is a card that is
                        // present and merely lacks the folder.
                        showMounted(faults);
                        return std::pair{largeSource(card).first, std::string("H")};
                    }},
#ifdef _WIN32
        // A card reader without its card is a drive all the same: it is told as not inserted.
        FailureCase{"card reader without its card", TransferFailure::CardNotInserted, Names::Drive,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        // The look at the drive's root fails, so the cause has to come from the
                        // error code and not from what the folder holds.
                        faults.pathFailsFor = "H:\\";
                        faults.pathError = ERROR_NOT_READY;
                        return std::pair{largeSource(card).first, std::string("H")};
                    },
                    "miniSDが入っていません"},
        FailureCase{"card reader that tells no medium", TransferFailure::CardNotInserted,
                    Names::Drive,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        faults.pathFailsFor = "H:\\";
                        // Another code for an empty reader, which must lead to the same cause as
                        // ERROR_NOT_READY.
                        faults.pathError = ERROR_NO_MEDIA_IN_DRIVE;
                        return std::pair{largeSource(card).first, std::string("H")};
                    },
                    "ドライブ H にminiSDが入っていません"},
        FailureCase{"camera folder a junction", TransferFailure::CameraFolderNotAFolder,
                    Names::CameraFolder,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        // No junction is created; the folder is just reported as one. Followed, a
                        // junction could take the photo off the card.
                        faults.junctionShownFor = "100KKC24";
                        return largeSource(card);
                    },
                    "リンク"},
        FailureCase{"source on a card reader without its card", TransferFailure::SourceMissing,
                    Names::Source,
                    [](CardTest&, FaultyPlatformIo& faults) {
                        // The same error as for a card reader, but on the source's drive. Drive F
                        // is in order, so the cause is a missing source and not a missing card.
                        faults.pathFailsFor = "H:\\";
                        faults.pathError = ERROR_NOT_READY;
                        return std::pair<std::string, std::string>{"H:\\a.jpg", "F"};
                    }},
#else
        FailureCase{"mount point without its card", TransferFailure::CardNotInserted, Names::Drive,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        // The folder of H exists and is empty. Since it is no mount root, it is
                        // taken for a mount point still waiting for its card.
                        faults.mountRoot = false;
                        return std::pair{largeSource(card).first, std::string("H")};
                    },
                    "miniSDが入っていません"},
        // Said only where the folder is empty: one with things of its own holds no card.
        FailureCase{"a letter linked to a folder that is no card", TransferFailure::DriveNotACard,
                    Names::Drive,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        faults.mountRoot = false;
                        // One file of its own is enough to turn the cause from CardNotInserted
                        // into DriveNotACard.
                        writeFile(card.cardH / "memo.txt", "not a card");
                        return std::pair{largeSource(card).first, std::string("H")};
                    },
                    "電話のminiSDではありません"},
        FailureCase{"a card's copy without its camera folder", TransferFailure::CameraFolderMissing,
                    Names::CameraFolder,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        faults.mountRoot = false;
                        // A DCIM folder marks H as a card's copy even though nothing is mounted
                        // there, so what is missing is the camera folder.
                        std::filesystem::create_directories(card.cardH / "DCIM");
                        return std::pair{largeSource(card).first, std::string("H")};
                    }},
        FailureCase{"no descriptor left for the camera folder", TransferFailure::IoError,
                    Names::CameraFolder,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        // EMFILE means that the process has no file descriptors left. That says
                        // nothing about the card, so the cause stays a general IoError.
                        faults.duplicateError = EMFILE;
                        return largeSource(card);
                    }},
        FailureCase{"camera folder a link off the card", TransferFailure::CameraFolderNotAFolder,
                    Names::CameraFolder,
                    [](CardTest& card, FaultyPlatformIo&) {
                        std::filesystem::create_directories(card.root.path() / "elsewhere");
                        // The real folder is moved off the card and a link takes its place. A copy
                        // that followed the link would put the photo into elsewhere.
                        std::filesystem::rename(card.camera, card.root.path() / "camera");
                        std::filesystem::create_directory_symlink(card.root.path() / "elsewhere",
                                                                  card.camera);
                        return largeSource(card);
                    },
                    "リンク"},
        FailureCase{"camera folder a link in lower case", TransferFailure::CameraFolderNotAFolder,
                    Names::CameraFolder,
                    [](CardTest& card, FaultyPlatformIo&) {
                        std::filesystem::create_directories(card.root.path() / "elsewhere");
                        std::filesystem::rename(card.camera, card.root.path() / "camera");
                        // The camera folder is found in any case of its letters, so the refusal of
                        // links must cover a name that differs from 100KKC24 in case alone.
                        std::filesystem::create_directory_symlink(
                            card.root.path() / "elsewhere", card.camera.parent_path() / "100kkc24");
                        return largeSource(card);
                    },
                    "リンク"},
        FailureCase{"a file of /proc, whose size is 0", TransferFailure::SourceNotRegular,
                    Names::Source,
                    [](CardTest&, FaultyPlatformIo&) {
                        // The system reports a size of 0 for this file and yet gives text when it
                        // is read, so its size cannot serve to check a copy.
                        return std::pair{std::string("/proc/self/status"), std::string("F")};
                    },
                    "大きさの決まった"},
        FailureCase{"the card's FUSE driver ended in mid-copy", TransferFailure::CardRemoved,
                    Names::Destination,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        faults.writeFailsAfter = 1 << 20;
                        // Given as a raw errno. It must be understood as the card going away, not
                        // as a write error on a card that is still there.
                        faults.writeErrno = ECONNABORTED;
                        return largeSource(card);
                    }},
        FailureCase{"more than fusefat's 2 GiB", TransferFailure::TooLargeForCard, Names::Source,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        showFat(faults);
                        const auto huge = card.sources / "huge.jpg";
                        writeFile(huge, "");
                        // 2147483648 + 1 is 2147483649 bytes, just past the driver's limit but
                        // well below FAT's own 4 GiB, so the message has to blame the driver.
                        std::filesystem::resize_file(huge, (std::uintmax_t{1} << 31) + 1);
                        return std::pair{card.sourceText("huge.jpg"), std::string("F")};
                    },
                    "ドライバー（fusefat）"},
        FailureCase{"fusefat's device cannot be flushed", TransferFailure::IoError,
                    Names::Destination,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        showFat(faults);
                        // An ordinary empty file plays the driver's device. The photo's own writes
                        // succeed and the flush of this file fails, which must still stop the
                        // transfer.
                        faults.driverDevice = card.root.path() / "device.img";
                        writeFile(*faults.driverDevice, "");
                        faults.deviceFlushFault = Fault::Io;
                        return largeSource(card);
                    },
                    "入出力エラー"},
#endif
        // As /sys claims 4096 bytes for a few, and /proc none for many: not "changed".
        FailureCase{"a file that claims more bytes than it gives",
                    TransferFailure::SourceNotRegular, Names::Source,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        // The text is 23 bytes long while 4096 are claimed. A plain comparison of
                        // sizes would take this for a source that was cut during the copy.
                        faults.sourceSizeShown = 4096;
                        return std::pair{card.source("enabled", "always [madvise] never\n"),
                                         std::string("F")};
                    },
                    "大きさの決まった"},
        FailureCase{"a file that claims no bytes and gives some", TransferFailure::SourceNotRegular,
                    Names::Source,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        // The opposite case: 3145728 bytes behind a claimed size of 0. A truly
                        // empty file can be copied, so the size alone is no ground for refusing.
                        faults.sourceSizeShown = 0;
                        return largeSource(card);
                    },
                    "大きさの決まった"},
        FailureCase{"card full", TransferFailure::CardFull, Names::Destination,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        // The first 1048576 bytes get through, so a partly written temporary has
                        // to be removed from the card again.
                        faults.writeFailsAfter = 1 << 20;
                        faults.writeFault = Fault::DiskFull;
                        return largeSource(card);
                    }},
        FailureCase{"card full, told by a refusal", TransferFailure::CardFull, Names::Destination,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        faults.writeFailsAfter = 1 << 20;
                        faults.writeFault = Fault::NotPermitted;
                        // The refusal speaks of permission, but 4096 free bytes cannot take the
                        // 2097152 still to be written, so the card counts as full.
                        faults.freeBytes = 4096;
                        return largeSource(card);
                    }},
        // A card that tells no free space at all may not know it: a refusal or a write error
        // there is no full card.
        FailureCase{"a refusal from a card that tells no free space", TransferFailure::CardReadOnly,
                    Names::Destination,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        faults.writeFailsAfter = 1 << 20;
                        faults.writeFault = Fault::NotPermitted;
                        // The one difference from the row above: 4096 becomes 0, and the cause
                        // changes from CardFull to CardReadOnly.
                        faults.freeBytes = 0;
                        return largeSource(card);
                    },
                    "空き容量を知らせない"},
        FailureCase{"a write error on a card that tells no free space", TransferFailure::IoError,
                    Names::Destination,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        faults.writeFailsAfter = 1 << 20;
                        faults.writeFault = Fault::Io;
                        // With a write error in place of the refusal, the untold free space leads
                        // to IoError, again not to CardFull.
                        faults.freeBytes = 0;
                        return largeSource(card);
                    },
                    "入出力エラー"},
        FailureCase{"card run full by the photo, then telling no free space",
                    TransferFailure::CardFull, Names::Destination,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        faults.writeFailsAfter = 2 << 20;
                        faults.writeFault = Fault::NotPermitted;
                        // The card first tells 2097152 free bytes, too few for a photo of 3145728,
                        // and 0 once written to. Its first figure shows that it does know its free
                        // space, so here the later 0 is believed.
                        faults.freeBytes = 2 << 20;
                        faults.freeBytesOnceWritten = 0;
                        return largeSource(card);
                    },
                    "空き容量が足りない"},
        FailureCase{"write-protected card", TransferFailure::CardReadOnly, Names::Destination,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        // Creating the temporary already fails, before a byte of the photo is
                        // written.
                        faults.createFault = Fault::ReadOnly;
                        return largeSource(card);
                    }},
        FailureCase{"write error in mid-copy", TransferFailure::IoError, Names::Destination,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        faults.writeFailsAfter = 1 << 20;
                        // An Io fault alone, with no sign of a full card or of a missing disk,
                        // must not be explained as either.
                        faults.writeFault = Fault::Io;
                        return largeSource(card);
                    },
                    "入出力エラー"},
        FailureCase{"flush error", TransferFailure::IoError, Names::Destination,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        // The writes have succeeded, but the photo does not have its name yet, so
                        // a failed flush fails the transfer. Once the name is given, such a
                        // failure is just a warning.
                        faults.flushFault = Fault::Io;
                        return largeSource(card);
                    },
                    "入出力エラー"},
        FailureCase{"card fails when read back", TransferFailure::IoError, Names::Destination,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        // The card fails to give the bytes back at all. Bytes that come back
                        // different are another cause, CardMismatch.
                        faults.readBackFault = Fault::Io;
                        return largeSource(card);
                    },
                    "入出力エラー"},
        FailureCase{"card pulled out in mid-copy", TransferFailure::CardRemoved, Names::Destination,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        faults.writeFailsAfter = 1 << 20;
                        // This fault tells of the removal by itself, whereas the rows with
                        // Fault::Io further down need the state of the disk as well.
                        faults.writeFault = Fault::DeviceGone;
                        return largeSource(card);
                    }},
        FailureCase{"a leftover temporary that cannot be read to its end",
                    TransferFailure::CardNeedsCheck, Names::CameraFolder,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        // The name has the form of a transfer's temporary, so it is looked at as a
                        // leftover. It holds 20000 bytes but its reads end at 4096, and the file
                        // must stay where it is while the message asks for a disk check.
                        writeFile(card.camera / "PL111111.TMP", randomBytes(20000, 4));
                        faults.temporaryReadsEndAt = 4096;
                        return largeSource(card);
                    },
                    "ディスクチェック"},
        FailureCase{"card pulled out while publishing", TransferFailure::CardRemoved,
                    Names::Destination,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        // The list gives one fault for each try at naming the photo. By then its
                        // bytes are all written, and the temporary still has to leave no trace in
                        // the comparison.
                        faults.publishFaults = {Fault::DeviceGone};
                        return largeSource(card);
                    }},
#ifndef _WIN32
        // The kernel's vfat keeps showing the folder from its cache: the disk tells.
        FailureCase{"card taken out, its folder still cached", TransferFailure::CardRemoved,
                    Names::Destination,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        faults.writeFailsAfter = 1 << 20;
                        faults.writeFault = Fault::Io;
                        // The write fault is the same as in the row for a write error in mid-copy;
                        // the disk shown as gone is what turns IoError into CardRemoved.
                        faults.diskGoneShown = true;
                        return largeSource(card);
                    },
                    "取り外された"},
        FailureCase{"card taken out, its disk gone only after the failed write",
                    TransferFailure::CardRemoved, Names::Destination,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        faults.writeFailsAfter = 1 << 20;
                        faults.writeFault = Fault::Io;
                        // The number counts the looks at the disk. Earlier looks still find it, so
                        // the right cause depends on looking again after the write has failed.
                        faults.diskGoneFromLook = 4;
                        return largeSource(card);
                    },
                    "取り外された"},
        FailureCase{"card taken out while read back", TransferFailure::CardRemoved,
                    Names::Destination,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        // A read error alone gives IoError, as in the row above for reading back;
                        // together with a missing disk it means a removed card.
                        faults.readBackFault = Fault::Io;
                        faults.diskGoneShown = true;
                        return largeSource(card);
                    }},
#endif
        FailureCase{"publishing refused by the card", TransferFailure::IoError, Names::Destination,
                    [](CardTest& card, FaultyPlatformIo& faults) {
                        // With a single fault in the list a second try would succeed, so this row
                        // also shows that an Io fault ends the publishing at once, unlike a file
                        // held for a moment by another program.
                        faults.publishFaults = {Fault::Io};
                        return largeSource(card);
                    },
                    "入出力エラー"},
    };
}

// Makes one test of each row, so a failing cause can be run alone by its name.
INSTANTIATE_TEST_SUITE_P(Causes, CardCopyFailure, ::testing::ValuesIn(failureCases()),
                         [](const ::testing::TestParamInfo<FailureCase>& row) {
                             // GoogleTest accepts letters, digits and underscores in these names
                             // and requires them to be unique. "4 GiB onto FAT" becomes
                             // 4_GiB_onto_FAT, so two rows whose texts differ just in punctuation
                             // would clash.
                             std::string name = row.param.what;
                             // The cast below is needed because isalnum is undefined for negative
                             // values, which a plain char can hold.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
