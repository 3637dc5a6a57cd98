#include "platform/qt/card_mapping.h"

#include "platform/card/system_error_text.h"
#include "platform/interfaces/transfer_error.h"

#include <QDir>
#include <QStorageInfo>

namespace {

std::string describe(const Volume& card) {
    return "「" + card.label + "」（" + card.mountPoint.string() + "）";
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

CardMapping::CardMapping(DriveTable table, MessageBoxes& messages, VolumeList volumes)
    : table_(std::move(table)), messages_(messages), volumes_(std::move(volumes)) {}

// Asked when the letter names no card: unmapped, or mapped to a folder where no card is mounted.
bool CardMapping::offer(const std::string& driveText) {
    if (driveText.size() != 1 || !isAsciiLetter(driveText[0]))
        return false;
    const char letter = driveText[0];
    std::vector<Volume> cards = phoneCards(volumes_());
    // The folder the letter names already is not the card sought.
    if (const auto target = table_.target(letter))
        std::erase_if(cards, [&](const Volume& card) {
            std::error_code error;
            return std::filesystem::equivalent(card.mountPoint, *target, error);
        });
    if (cards.empty())
        return false;
    const std::string drive = std::string("ドライブ ") + letter;
    std::optional<int> chosen;
    if (cards.size() == 1) {
        if (messages_.ask(drive + " として" + describe(cards[0]) + "を使いますか？"))
            chosen = 0;
    } else {
        std::vector<std::string> items;
        for (const Volume& card : cards)
            items.push_back(describe(card));
        chosen =
            messages_.choose("電話のminiSDが" + std::to_string(cards.size()) +
                                 "枚見つかりました。" + drive + " として使うものを選んでください。",
                             items);
    }
    if (!chosen)
        return false;
    try {
        table_.map(letter, cards[static_cast<std::size_t>(*chosen)].mountPoint);
    } catch (const std::filesystem::filesystem_error& error) {
        throw transfer_errors::ioError(table_.folder().string(), errnoText(error.code().value()));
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
        volumes.push_back({root.toStdString(), label.toStdString(), storage.isReadOnly()});
    }
    return volumes;
}
