#pragma once

#include "platform/interfaces/file_copy.h"
#include "platform/random/random_source.h"
#include "transfer/transfer_fields.h"

#include <string_view>

inline constexpr std::string_view CameraFolderText = ":\\DCIM\\100KKC24\\";
inline constexpr std::string_view SavedSuffix = "という名前で保存しました。";
inline constexpr int StatusInterval = 5000;
// Names drawn before choosing among the free names of the folder's listing; a nearly full folder
// would otherwise take thousands of draws.
inline constexpr int RandomDrawsBeforeChoosing = 16;
// Choices among the listed free names, each of which another program may take first.
inline constexpr int ListedChoices = 8;

// Copies Text1 onto the card named by Text2 under a new photo name, and returns the copy's
// outcome. On failure throws TransferError with Text3 to Text5 written; a pending clear of an
// earlier confirmation is stopped, and that confirmation taken from Label3.
CopyOutcome TransferPhoto(TransferFields& fields, RandomSource& random, FileCopy& copy,
                          CopyProgress& progress);
CopyOutcome TransferPhoto(TransferFields& fields, RandomSource& random, FileCopy& copy);
