#pragma once

#include "file_copy.h"
#include "random_source.h"
#include "transfer_fields.h"

#include <string_view>

inline constexpr std::string_view CameraFolderText = ":\\DCIM\\100KKC24\\";
inline constexpr std::string_view SavedSuffix = "という名前で保存しました。";
inline constexpr int StatusInterval = 5000;
// Enough draws to find one of the last few free names among 4096.
inline constexpr int PhotoNameAttempts = 4 * 4096;

// Copies Text1 onto the card named by Text2 under a new photo name. On failure throws
// TransferError with Text3 to Text5 written and Label3 and Timer1 untouched.
void TransferPhoto(TransferFields& fields, RandomSource& random, FileCopy& copy);
