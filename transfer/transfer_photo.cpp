#include "transfer/transfer_photo.h"

#include "platform/interfaces/transfer_error.h"
#include "transfer/photo_name.h"

#include <algorithm>
#include <optional>
#include <set>

namespace {

void setDestination(TransferFields& fields) {
    fields.Text3.setText(fields.Text2.text() + std::string(CameraFolderText) + fields.Text4.text());
}

// Nothing when the name was taken meanwhile.
std::optional<CopyOutcome> copyUnderCurrentName(TransferFields& fields, FileCopy& copy,
                                                CopyProgress& progress) {
    setDestination(fields);
    try {
        return copy.copy(fields.Text1.text(), fields.Text3.text(), progress);
    } catch (const TransferError& error) {
        if (error.failure() != TransferFailure::NameTaken)
            throw;
        return std::nullopt;
    }
}

std::vector<std::string> freePhotoNames(const std::set<std::string>& taken) {
    std::vector<std::string> free;
    for (const std::string& name : AllPhotoNames())
        if (!taken.contains(name))
            free.push_back(name);
    return free;
}

std::set<std::string> listedNames(FileCopy& copy, const std::string& destination) {
    const std::vector<std::string> names = copy.namesBeside(destination);
    return {names.begin(), names.end()};
}

// The folder is listed once, at the first taken name: on a nearly full card every name looked up
// costs as much as the listing, and the draws that follow are checked against it.
CopyOutcome transferUnderFreeName(TransferFields& fields, RandomSource& random, FileCopy& copy,
                                  CopyProgress& progress) {
    std::optional<std::set<std::string>> taken;
    for (int draw = 0; draw < RandomDrawsBeforeListing; ++draw) {
        GeneratePhotoName(random, fields.Text5, fields.Text4);
        if (taken && taken->contains(fields.Text4.text())) {
            setDestination(fields);
            continue;
        }
        if (auto outcome = copyUnderCurrentName(fields, copy, progress))
            return *outcome;
        if (!taken)
            taken = listedNames(copy, fields.Text3.text());
        // Taken since the listing, or where the folder could not be listed.
        taken->insert(fields.Text4.text());
    }
    for (int choice = 0; choice < ListedChoices; ++choice) {
        // A name chosen from the listing that was taken all the same: another program is
        // filling the folder, so it is listed anew.
        if (choice > 0)
            taken = listedNames(copy, fields.Text3.text());
        const std::vector<std::string> free = freePhotoNames(*taken);
        if (free.empty())
            break;
        random.reseed();
        const auto index =
            std::min(free.size() - 1, static_cast<std::size_t>(static_cast<double>(random.next()) *
                                                               static_cast<double>(free.size())));
        const std::string& name = free[index];
        fields.Text5.setText(name.substr(7, 1));
        fields.Text4.setText(name);
        if (auto outcome = copyUnderCurrentName(fields, copy, progress))
            return *outcome;
    }
    const std::string folder = fields.Text2.text() + std::string(CameraFolderText);
    throw transfer_errors::noFreeName(folder.substr(0, folder.size() - 1));
}

} // namespace

CopyOutcome TransferPhoto(TransferFields& fields, RandomSource& random, FileCopy& copy) {
    CopyProgress quiet;
    return TransferPhoto(fields, random, copy, quiet);
}

CopyOutcome TransferPhoto(TransferFields& fields, RandomSource& random, FileCopy& copy,
                          CopyProgress& progress) {
    CopyOutcome outcome;
    try {
        outcome = transferUnderFreeName(fields, random, copy, progress);
    } catch (...) {
        // The earlier confirmation's clear would empty a path the user is about to correct.
        if (fields.Timer1.interval() != 0) {
            fields.Timer1.setInterval(0);
            fields.Label3.setText("");
        }
        throw;
    }
    fields.Label3.setText(fields.Text4.text() + std::string(SavedSuffix));
    fields.Timer1.setInterval(StatusInterval);
    return outcome;
}
