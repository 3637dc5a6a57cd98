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

// Nothing when the name was taken meanwhile. Once the folder is listed, the copy is given the
// listing.
std::optional<CopyOutcome> copyUnderCurrentName(TransferFields& fields, FileCopy& copy,
                                                CopyProgress& progress,
                                                const std::vector<std::string>* listed) {
    setDestination(fields);
    try {
        if (listed != nullptr)
            return copy.copyBesideListed(fields.Text1.text(), fields.Text3.text(), *listed,
                                         progress);
        return copy.copy(fields.Text1.text(), fields.Text3.text(), progress);
    } catch (const TransferError& error) {
        if (error.failure() != TransferFailure::NameTaken)
            throw;
        return std::nullopt;
    }
}

struct Listing {
    std::vector<std::string> names;
    std::set<std::string> taken;
};

Listing listFolder(FileCopy& copy, const std::string& destination) {
    Listing listing{copy.namesBeside(destination), {}};
    listing.taken = {listing.names.begin(), listing.names.end()};
    return listing;
}

std::vector<std::string> freePhotoNames(const std::set<std::string>& taken) {
    std::vector<std::string> free;
    for (const std::string& name : AllPhotoNames())
        if (!taken.contains(name))
            free.push_back(name);
    return free;
}

// The folder is listed once, before the first copy: on a nearly full card every name looked up
// costs as much as the listing. The draws are checked against it, and the copy is given it.
CopyOutcome transferUnderFreeName(TransferFields& fields, RandomSource& random, FileCopy& copy,
                                  CopyProgress& progress) {
    std::optional<Listing> listing;
    // An empty listing may be one that could not be made: the copy then looks for itself.
    const auto listed = [&] { return !listing->names.empty() ? &listing->names : nullptr; };
    for (int draw = 0; draw < RandomDrawsBeforeChoosing; ++draw) {
        GeneratePhotoName(random, fields.Text5, fields.Text4);
        setDestination(fields);
        if (!listing)
            listing = listFolder(copy, fields.Text3.text());
        if (listing->taken.contains(fields.Text4.text()))
            continue;
        if (auto outcome = copyUnderCurrentName(fields, copy, progress, listed()))
            return *outcome;
        // Taken since the listing, or where the folder could not be listed.
        listing->taken.insert(fields.Text4.text());
    }
    for (int choice = 0; choice < ListedChoices; ++choice) {
        // A name chosen from the listing that was taken all the same: another program is
        // filling the folder, so it is listed anew.
        if (choice > 0)
            listing = listFolder(copy, fields.Text3.text());
        const std::vector<std::string> free = freePhotoNames(listing->taken);
        if (free.empty())
            break;
        random.reseed();
        const auto index =
            std::min(free.size() - 1, static_cast<std::size_t>(static_cast<double>(random.next()) *
                                                               static_cast<double>(free.size())));
        const std::string& name = free[index];
        fields.Text5.setText(name.substr(7, 1));
        fields.Text4.setText(name);
        if (auto outcome = copyUnderCurrentName(fields, copy, progress, listed()))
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
