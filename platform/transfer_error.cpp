/*
 * Builds the errors a file transfer can end in. Each factory in transfer_errors pairs a
 * TransferFailure kind, which code can test, with a finished Japanese message for the user,
 * putting paths in 「」 and adding system detail or the drive table where there is some. failureName
 * gives a short English name for the kind alone.
 */
#include "transfer_error.h"

// The views point at string literals, so they stay valid for the whole run. The switch has no
// default, which lets a compiler warn when a new kind is not handled here.
std::string_view failureName(TransferFailure failure) {
    switch (failure) {
    case TransferFailure::SourceMissing:
        return "source missing";
    case TransferFailure::SourceNotRegular:
        return "source not a regular file";
    case TransferFailure::SourceUnreadable:
        return "source unreadable";
    case TransferFailure::DriveNotFound:
        return "drive not found";
    case TransferFailure::InvalidDestination:
        return "invalid destination path";
    case TransferFailure::CameraFolderMissing:
        return "camera folder missing";
    case TransferFailure::NameTaken:
        return "name taken";
    case TransferFailure::CardFull:
        return "card full";
    case TransferFailure::CardReadOnly:
        return "card read-only";
    case TransferFailure::IoError:
        return "I/O error";
    }
    // Reached only by a value outside the kinds listed above.
    return "unknown";
}

namespace transfer_errors {

namespace {

std::string quoted(const std::string& path) {
    return "「" + path + "」";
}

// Puts the detail in brackets on a line of its own: "abc" becomes a line break and "(abc)". An
// empty detail adds nothing, so the message does not end in empty brackets.
std::string withDetail(const std::string& detail) {
    return detail.empty() ? std::string{} : "\n(" + detail + ")";
}

} // namespace

TransferError sourceMissing(const std::string& source) {
    return {TransferFailure::SourceMissing,
            "ファイル" + quoted(source) + "が見つかりません。ファイルの場所を確かめてください。"};
}

TransferError sourceNotRegular(const std::string& source) {
    return {TransferFailure::SourceNotRegular,
            quoted(source) +
                "はファイルではないため、コピーできません。ファイルを選んでください。"};
}

TransferError sourceUnreadable(const std::string& source, const std::string& detail) {
    return {TransferFailure::SourceUnreadable,
            "ファイル" + quoted(source) + "を読み込めません。" + withDetail(detail)};
}

// The drive table is appended on its own line so the user can compare it with the letter in the
// path; when it is empty, the line and its label are left out.
TransferError driveNotFound(const std::string& path, const std::string& driveTable) {
    return {TransferFailure::DriveNotFound,
            quoted(path) +
                "のドライブが見つかりません。miniSDが差し込まれているか、"
                "ドライブ文字が正しいか確かめてください。" +
                (driveTable.empty() ? std::string{} : "\nドライブの割り当て: " + driveTable)};
}

TransferError invalidDestination(const std::string& destination) {
    return {TransferFailure::InvalidDestination,
            "保存先" + quoted(destination) +
                "はパスとして正しくありません。ドライブ文字を1文字で記入してください。"};
}

TransferError cameraFolderMissing(const std::string& folder) {
    return {TransferFailure::CameraFolderMissing, "フォルダー" + quoted(folder) +
                                                      "がありません。電話で一度写真を撮ってから、"
                                                      "もう一度お試しください。"};
}

// Shares the kind NameTaken with noFreeName, so code that tests the kind cannot tell them apart.
// Only the text differs: here one destination exists already, there the folder has no name left.
TransferError destinationExists(const std::string& destination) {
    return {TransferFailure::NameTaken, quoted(destination) + "は既にあります。"};
}

TransferError noFreeName(const std::string& folder) {
    return {TransferFailure::NameTaken, "フォルダー" + quoted(folder) +
                                            "には空いている名前がありません。"
                                            "写真を整理してから、もう一度お試しください。"};
}

TransferError cardFull(const std::string& destination) {
    return {TransferFailure::CardFull,
            "miniSDの空き容量が足りないため、" + quoted(destination) + "を保存できません。"};
}

// Kept apart from cardFull because the user's remedy differs: this text asks to check for write
// protection, the other reports too little free space.
TransferError cardReadOnly(const std::string& destination) {
    return {TransferFailure::CardReadOnly, "miniSDに書き込めないため、" + quoted(destination) +
                                               "を保存できません。書き込み禁止になっていないか"
                                               "確かめてください。"};
}

TransferError ioError(const std::string& destination, const std::string& detail) {
    return {TransferFailure::IoError,
            quoted(destination) + "の保存中にエラーが発生しました。" + withDetail(detail)};
}

} // namespace transfer_errors
