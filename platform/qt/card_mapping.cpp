#include "platform/qt/card_mapping.h"

#include "platform/card/system_error_text.h"
#include "platform/interfaces/transfer_error.h"
#include "platform/qt/dialog_owner.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStorageInfo>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// By the kernel's account: /sys/class/block/NAME/removable, or its disk's for a partition.
bool isRemovable(const std::string& device) {
    const std::filesystem::path name = std::filesystem::path(device).filename();
    if (device.rfind("/dev/", 0) != 0 || name.empty())
        return false;
    std::error_code error;
    const auto block = std::filesystem::canonical("/sys/class/block" / name, error);
    if (error)
        return false;
    for (const auto& folder : {block, block.parent_path()}) {
        std::ifstream flag(folder / "removable");
        char value = 0;
        if (flag >> value)
            return value == '1';
    }
    return false;
}

} // namespace

CardMapping::CardMapping(DriveTable table, MessageBoxes& messages, VolumeList volumes,
                         FolderChooser chooseFolder, std::string user)
    : table_(std::move(table)), messages_(messages), volumes_(std::move(volumes)),
      chooseFolder_(std::move(chooseFolder)), user_(std::move(user)) {}

// Asked when the letter names no card: unmapped, or mapped to a folder where no card is mounted.
bool CardMapping::offer(const std::string& driveText) {
    if (driveText.size() != 1 || !isAsciiLetter(driveText[0]))
        return false;
    const char letter = driveText[0];
    std::vector<Volume> cards = cardsToOffer(phoneCards(volumes_()), user_);
    // The folder the letter names already is not the card sought.
    if (const auto target = table_.target(letter))
        std::erase_if(cards, [&](const Volume& card) {
            std::error_code error;
            return std::filesystem::equivalent(card.mountPoint, *target, error);
        });
    if (cards.empty())
        return offerFolder(letter);
    const std::string drive = std::string("ドライブ ") + letter;
    std::optional<int> chosen;
    if (cards.size() == 1) {
        if (messages_.ask(drive + " として" + describeCard(cards[0]) + "を使いますか？"))
            chosen = 0;
    } else {
        std::vector<std::string> items;
        for (const Volume& card : cards)
            items.push_back(describeCard(card));
        chosen =
            messages_.choose("電話のminiSDが" + std::to_string(cards.size()) +
                                 "枚見つかりました。" + drive + " として使うものを選んでください。",
                             items);
    }
    if (!chosen)
        return false;
    return map(letter, cards[static_cast<std::size_t>(*chosen)].mountPoint);
}

bool CardMapping::offerFolder(char letter) {
    const std::string drive = std::string("ドライブ ") + letter;
    if (!messages_.ask(drive + " として使う電話のminiSDが見つかりませんでした。" + drive +
                       " として使うminiSDのフォルダーを選びますか？"))
        return false;
    const auto folder = chooseFolder_();
    if (!folder)
        return false;
    // A letter mapped to a folder that is no card would stay so: its next transfer finds the
    // folder there and never asks again.
    const std::filesystem::path card = cardOfChosenFolder(*folder);
    if (phoneCards({Volume{card, {}}}).empty())
        throw transfer_errors::chosenFolderNotACard(folder->string());
    return map(letter, card);
}

// A table that cannot be written (a read-only configuration folder) does not undo the
// answer: the card is used until the program ends, and the user told why it is asked again.
bool CardMapping::map(char letter, const std::filesystem::path& card) {
    try {
        table_.map(letter, card);
    } catch (const std::filesystem::filesystem_error& error) {
        table_.mapForThisRun(letter, card);
        messages_.showWarning(transfer_errors::letterNotRemembered(
            letter, table_.folder().string(), errnoText(error.code().value())));
    }
    return true;
}

std::vector<Volume> mountedVolumes() {
    std::vector<Volume> volumes;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid() || !storage.isReady())
            continue;
        const QString root = storage.rootPath();
        QString label = storage.name();
        if (label.isEmpty())
            label = QDir(root).dirName();
        volumes.push_back({root.toStdString(), label.toStdString(), storage.isReadOnly(),
                           static_cast<std::uint64_t>(std::max<qint64>(storage.bytesTotal(), 0)),
                           isRemovable(storage.device().toStdString())});
    }
    return volumes;
}

std::optional<std::filesystem::path> chooseCardFolder() {
    QFileDialog dialog(dialogOwner(), QString::fromUtf8("miniSDのフォルダーを選んでください"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setWindowModality(Qt::ApplicationModal);
    const QString media = QString::fromStdString("/media/" + currentUser());
    dialog.setDirectory(QDir(media).exists() ? media : QDir::homePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

std::string currentUser() {
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name)
        return entry->pw_name;
    const char* name = std::getenv("USER");
    return name != nullptr ? name : "";
}
