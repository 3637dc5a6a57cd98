#include "transfer_photo.h"

#include "photo_name.h"
#include "transfer_error.h"

void TransferPhoto(TransferFields& fields, RandomSource& random, FileCopy& copy) {
    for (int attempt = 1;; ++attempt) {
        GeneratePhotoName(random, fields.Text5, fields.Text4);
        fields.Text3.setText(fields.Text2.text() + std::string(CameraFolderText) +
                             fields.Text4.text());
        try {
            copy.copy(fields.Text1.text(), fields.Text3.text());
            break;
        } catch (const TransferError& error) {
            if (error.failure() != TransferFailure::NameTaken)
                throw;
            if (attempt == PhotoNameAttempts) {
                const std::string folder = fields.Text2.text() + std::string(CameraFolderText);
                throw transfer_errors::noFreeName(folder.substr(0, folder.size() - 1));
            }
        }
    }
    fields.Label3.setText(fields.Text4.text() + std::string(SavedSuffix));
    fields.Timer1.setInterval(StatusInterval);
}
