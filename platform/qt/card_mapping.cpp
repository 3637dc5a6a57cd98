#include "platform/qt/card_mapping.h"

#include "platform/card/bounded_looks.h"
#include "platform/card/system_error_text.h"
#include "platform/interfaces/transfer_error.h"
#include "platform/qt/dialog_owner.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string driveName(char letter) {
    return std::string("ドライブ ") + letter;
}

} // namespace

CardMapping::CardMapping(DriveTable table, MessageBoxes& messages, VolumeList volumes,
                         FolderChooser chooseFolder, std::string user, Look look,
                         std::chrono::milliseconds patience)
    : table_(std::move(table)), messages_(messages), volumes_(std::move(volumes)),
      chooseFolder_(std::move(chooseFolder)), user_(std::move(user)), look_(std::move(look)),
      patience_(patience) {}

// Asked when the letter names no card: unmapped, or mapped to a folder where no card is mounted.
std::unique_ptr<DriveMapping::Found> CardMapping::search(char letter, std::stop_token stop) {
    const auto deadline = Clock::now() + patience_;
    auto found = std::make_unique<CardsFound>();
    const std::vector<Volume> candidates = cardsToOffer(volumes_(), user_);
    BoundedLooks<MountLook> looks;
    for (const Volume& candidate : candidates)
        looks.start([look = look_, place = candidate.mountPoint] { return look(place); });
    // The folder the letter names already is not the card sought.
    const auto target = table_.target(letter);
    if (target)
        looks.start([look = look_, place = *target] { return look(place); });
    const auto answers = looks.waitUntil(deadline, stop);
    const std::optional<MountLook> named = target ? answers.back() : std::nullopt;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::optional<MountLook>& answer = answers[i];
        if (!answer) {
            found->silent.push_back(candidates[i].mountPoint);
            continue;
        }
        if (!answer->phoneCard || (named && sameFolder(*named, *answer)))
            continue;
        Volume card = candidates[i];
        card.bytes = answer->bytes;
        card.readOnly = card.readOnly || answer->readOnly;
        found->cards.push_back(std::move(card));
    }
    return found;
}

std::optional<DriveMapping::Choice> CardMapping::ask(char letter, const Found& searched) {
    const auto& found = static_cast<const CardsFound&>(searched);
    const std::vector<Volume>& cards = found.cards;
    if (cards.empty())
        return askForFolder(letter, found);
    std::optional<int> chosen;
    if (cards.size() == 1) {
        if (messages_.ask(driveName(letter) + " として" + describeCard(cards[0]) +
                          "を使いますか？"))
            chosen = 0;
    } else {
        std::vector<std::string> items;
        for (const Volume& card : cards)
            items.push_back(describeCard(card));
        chosen = messages_.choose("電話のminiSDが" + std::to_string(cards.size()) +
                                      "枚見つかりました。" + driveName(letter) +
                                      " として使うものを選んでください。",
                                  items);
    }
    if (!chosen)
        return std::nullopt;
    return Choice{cards[static_cast<std::size_t>(*chosen)].mountPoint, false};
}

std::optional<DriveMapping::Choice> CardMapping::askForFolder(char letter,
                                                              const CardsFound& found) {
    const std::string drive = driveName(letter);
    std::string silent;
    for (const auto& mountPoint : found.silent)
        silent += (silent.empty() ? "「" : "、「") + mountPoint.string() + "」";
    if (!silent.empty())
        silent += "は応答しないため、調べられませんでした。";
    if (!messages_.ask(drive + " として使う電話のminiSDが見つかりませんでした。" + silent + drive +
                       " として使うminiSDのフォルダーを選びますか？"))
        return std::nullopt;
    const auto folder = chooseFolder_();
    if (!folder)
        return std::nullopt;
    return Choice{*folder, true};
}

std::string CardMapping::map(char letter, const Choice& choice, std::stop_token stop) {
    std::filesystem::path card = choice.folder;
    // A letter mapped to a folder that is no card would stay so: its next transfer finds the
    // folder there and never asks again.
    if (choice.chosenByHand) {
        card = cardOfChosenFolder(choice.folder);
        BoundedLooks<MountLook> looks;
        looks.start([look = look_, card] { return look(card); });
        const auto answer = looks.waitUntil(Clock::now() + patience_, stop).front();
        if (stop.stop_requested())
            throw transfer_errors::cancelled();
        if (!answer)
            throw transfer_errors::chosenFolderSilent(choice.folder.string());
        if (!answer->phoneCard)
            throw transfer_errors::chosenFolderNotACard(choice.folder.string());
    }
    // A table that cannot be written (a read-only configuration folder) does not undo the
    // answer: the card is used until the program ends, and the user told why it is asked again.
    try {
        table_.map(letter, card);
    } catch (const std::filesystem::filesystem_error& error) {
        table_.mapForThisRun(letter, card);
        return transfer_errors::letterNotRemembered(letter, table_.folder().string(),
                                                    errnoText(error.code().value()));
    }
    return {};
}

// One dialog for the whole run, never destroyed: its folder list asks each entry on a thread of
// the toolkit's own, which a mount whose driver does not answer holds, and destroying the
// dialog would wait for that thread on the window's. It belongs to its owner only while shown,
// so that the owner's end does not destroy it either.
std::optional<std::filesystem::path> chooseCardFolder() {
    static QFileDialog* const dialog = [] {
        auto* made =
            new QFileDialog(nullptr, QString::fromUtf8("miniSDのフォルダーを選んでください"));
        made->setFileMode(QFileDialog::Directory);
        made->setOption(QFileDialog::ShowDirsOnly);
        made->setWindowModality(Qt::ApplicationModal);
        return made;
    }();
    const QString media = QString::fromStdString("/media/" + currentUser());
    const QString start = QDir(media).exists() ? media : QDir::homePath();
    dialog->setDirectory(start);
    dialog->setParent(dialogOwner(), dialog->windowFlags());
    const bool accepted = dialog->exec() == QDialog::Accepted;
    const QStringList chosen = accepted ? dialog->selectedFiles() : QStringList();
    dialog->setParent(nullptr, dialog->windowFlags());
    // Qt starts its next dialog where the last one was: not on the card, which may stop
    // answering before then.
    dialog->setDirectory(start);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.front().toStdString();
}

std::string currentUser() {
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name)
        return entry->pw_name;
    const char* name = std::getenv("USER");
    return name != nullptr ? name : "";
}
