/*
 * Turns each way a transfer can fail into a TransferError that pairs a TransferFailure code for
 * the program with a Japanese message for the user. The factories only return the error, so the
 * caller must throw it; three functions at the end return plain text instead, for work that
 * succeeded with a doubt. Several factories share one code and differ in the remedy their message
 * gives, so code that branches on failure() cannot tell those apart. Four drive factories also
 * store the letter, which letter() then yields.
 */
#include "platform/interfaces/transfer_error.h"

// The views point at string literals, so they stay valid for the whole run.
std::string_view failureName(TransferFailure failure) {
    switch (failure) {
    case TransferFailure::SourceMissing:
        return "source missing";
    case TransferFailure::SourceNotRegular:
        return "source not a regular file";
    case TransferFailure::SourceUnreadable:
        return "source unreadable";
    case TransferFailure::SourceInUse:
        return "source in use";
    case TransferFailure::SourceChanged:
        return "source changed";
    case TransferFailure::PathTooLong:
        return "path too long";
    case TransferFailure::LinkLoop:
        return "link loop";
    case TransferFailure::DriveNotFound:
        return "drive not found";
    case TransferFailure::InvalidDestination:
        return "invalid destination path";
    case TransferFailure::CameraFolderMissing:
        return "camera folder missing";
    case TransferFailure::CameraFolderNotAFolder:
        return "camera folder not a folder";
    case TransferFailure::CardNotInserted:
        return "card not inserted";
    case TransferFailure::DriveNotACard:
        return "drive not a card";
    case TransferFailure::TooLargeForCard:
        return "too large for the card";
    case TransferFailure::NameTaken:
        return "name taken";
    case TransferFailure::CardFull:
        return "card full";
    case TransferFailure::CardReadOnly:
        return "card read-only";
    case TransferFailure::CardRemoved:
        return "card removed";
    case TransferFailure::CardMismatch:
        return "card returned other data";
    case TransferFailure::CardNeedsCheck:
        return "card needs checking";
    case TransferFailure::Cancelled:
        return "cancelled";
    case TransferFailure::IoError:
        return "I/O error";
    }
    // The switch has no default, so a compiler that checks enum switches can point out a new
    // enumerator without a case. Only a value outside the enumerators gets here.
    return "unknown";
}

namespace transfer_errors {

namespace {

// Adds the brackets and nothing else; an empty path shows as an empty pair.
std::string quoted(const std::string& path) {
    return "「" + path + "」";
}

// The line break belongs to the detail, so an empty one leaves no blank line at the end of the
// message.
std::string withDetail(const std::string& detail) {
    return detail.empty() ? std::string{} : "\n" + detail;
}

} // namespace

TransferError sourceMissing(const std::string& source) {
    // A field still showing its prompt would otherwise be quoted back as the name of a missing
    // file. Both cases keep the code SourceMissing and change only the text.
    if (source.empty() || source == SourceFieldPrompt)
        return {TransferFailure::SourceMissing,
                "ファイルが選ばれていません。「開く」でファイルを選ぶか、"
                "ファイルのパスを記入してください。"};
    return {TransferFailure::SourceMissing,
            "ファイル" + quoted(source) + "が見つかりません。ファイルの場所を確かめてください。"};
}

TransferError sourceNotRegular(const std::string& source) {
    return {TransferFailure::SourceNotRegular,
            quoted(source) +
                "はファイルではないため、コピーできません。ファイルを選んでください。"};
}

// The detail, when there is one, goes on a line of its own below the sentence.
TransferError sourceUnreadable(const std::string& source, const std::string& detail) {
    return {TransferFailure::SourceUnreadable,
            "ファイル" + quoted(source) + "を読み込めません。" + withDetail(detail)};
}

TransferError sourceInUse(const std::string& source) {
    return {TransferFailure::SourceInUse,
            "ファイル" + quoted(source) +
                "は他のプログラムが使用中のため、読み込めません。"
                "そのプログラムを閉じてから、もう一度お試しください。"};
}

TransferError sourceChanged(const std::string& source) {
    return {TransferFailure::SourceChanged,
            "ファイル" + quoted(source) +
                "がコピーの途中で変更されたため、保存しませんでした。"
                "ファイルを編集しているプログラムを閉じてから、もう一度お試しください。"};
}

TransferError pathTooLong(const std::string& path) {
    return {TransferFailure::PathTooLong,
            "パス" + quoted(path) + "が長すぎるため、開けません。短い場所に移してください。"};
}

TransferError linkLoop(const std::string& path) {
    return {TransferFailure::LinkLoop,
            quoted(path) + "はシンボリックリンクが循環しているため、開けません。リンクを直すか、"
                           "ファイルそのものを選んでください。"};
}

namespace {

// Builds the lines that driveNotFound and sourceDriveNotFound append. Each piece begins with its
// own line break, so with no target and no mapping the result is empty and the main sentence
// stands alone. For G with the target /mnt/card, mappable and nothing in unopened, two lines
// follow: the folder G points at does not exist, and pressing 実行 again lets the user pick a
// miniSD.
std::string driveNotFoundDetails(char letter, const std::string& missingTarget, bool mappable,
                                 const std::string& unopened) {
    const std::string drive = "ドライブ " + std::string(1, letter);
    std::string message;
    // unopened counts only beside a target: empty means the folder is not there, otherwise
    // something is there that cannot be opened as a folder, and the reason follows.
    if (!missingTarget.empty())
        message += "\n" + drive + " は" + quoted(missingTarget) + "を指していますが、" +
                   (unopened.empty() ? "そのフォルダーがありません。"
                                     : "フォルダーとして開けません。" + withDetail(unopened));
    // This promises a choice at the next press, so mappable must be true only where the window can
    // offer it.
    if (mappable)
        message += "\nもう一度「実行」を押すと、" + drive + " として使うminiSDを選べます。";
    return message;
}

} // namespace

TransferError driveNotFound(char letter, const std::string& missingTarget, bool mappable,
                            const std::string& unopened) {
    // The letter is passed on as well as written into the text, so a handler can read letter()
    // without parsing the message.
    return {TransferFailure::DriveNotFound,
            "ドライブ " + std::string(1, letter) +
                " が見つかりません。miniSDが差し込まれているか、ドライブ文字が正しいか確かめて"
                "ください。" +
                driveNotFoundDetails(letter, missingTarget, mappable, unopened),
            letter};
}

// Names the source file too, since here the drive belongs to the path copied from; the code is
// still DriveNotFound.
TransferError sourceDriveNotFound(const std::string& source, char letter,
                                  const std::string& missingTarget, bool mappable,
                                  const std::string& unopened) {
    return {TransferFailure::DriveNotFound,
            "ファイル" + quoted(source) + "のドライブ " + std::string(1, letter) +
                " が見つかりません。ドライブ文字が正しいか確かめてください。" +
                driveNotFoundDetails(letter, missingTarget, mappable, unopened),
            letter};
}

TransferError invalidDestination(const std::string& destination) {
    return {TransferFailure::InvalidDestination,
            "保存先" + quoted(destination) +
                "はパスとして正しくありません。ドライブ文字を1文字で記入してください。"};
}

// Shares InvalidDestination with invalidDestination but shows the exact form to type. The letter
// appears only in the text; letter() stays 0.
TransferError driveTypedOddly(const std::string& destination, char letter) {
    // Only a to z are converted, so 'g' is shown as 'G' and anything else passes unchanged.
    const char upper =
        letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
    return {
        TransferFailure::InvalidDestination,
        "保存先" + quoted(destination) + "はパスとして正しくありません。ドライブの欄には「" +
            std::string(1, upper) +
            "」のように、半角の英字1文字だけを記入してください（全角の文字や「:」は使えません）。"};
}

TransferError cameraFolderMissing(const std::string& folder, const std::string& nativeFolder) {
    // Without a native folder the parentheses go too, leaving just the quoted folder.
    const std::string native = nativeFolder.empty() ? std::string{} : "（" + nativeFolder + "）";
    return {TransferFailure::CameraFolderMissing, "フォルダー" + quoted(folder) + native +
                                                      "がありません。電話で一度写真を撮ってから、"
                                                      "もう一度お試しください。"};
}

// Carries CameraFolderMissing like cameraFolderMissing, but asks for another folder rather than
// for a photo to be taken first.
TransferError chosenFolderNotACard(const std::string& folder) {
    return {TransferFailure::CameraFolderMissing,
            "選んだフォルダー" + quoted(folder) +
                "には、電話のカメラのフォルダー（DCIM\\100KKC24）がありません。電話のminiSDの"
                "フォルダーを選んでください。"};
}

// IoError, not CameraFolderMissing: a folder that did not answer has not been shown to lack the
// camera folder.
TransferError chosenFolderSilent(const std::string& folder) {
    return {TransferFailure::IoError,
            "選んだフォルダー" + quoted(folder) +
                "が応答しないため、電話のminiSDか調べられませんでした。miniSDを差し込み直して"
                "から、もう一度お試しください。"};
}

// Has the same code as cameraFolderIsFile, but there the user must move or delete the file in the
// way.
TransferError cameraFolderIsLink(const std::string& folder) {
    return {TransferFailure::CameraFolderNotAFolder,
            quoted(folder) +
                "はフォルダーではなく、別の場所を指すリンクです。miniSDの外に保存しないよう、"
                "保存しませんでした。電話で一度写真を撮ってから、もう一度お試しください。"};
}

TransferError cameraFolderIsFile(const std::string& folder) {
    return {TransferFailure::CameraFolderNotAFolder,
            "フォルダー" + quoted(folder) +
                "の場所に、同じ名前のファイルがあります。そのファイルを移すか消してから、"
                "もう一度お試しください。"};
}

// An empty mount point leaves a space after the letter; otherwise G and /media/sd read as ドライブ
// G（/media/sd）.
TransferError cardNotInserted(char letter, const std::string& mountPoint) {
    return {TransferFailure::CardNotInserted,
            "ドライブ " + std::string(1, letter) +
                (mountPoint.empty() ? std::string(" ") : "（" + mountPoint + "）") +
                "にminiSDが入っていません。miniSDを差し込んでから、もう一度お試しください。",
            letter};
}

TransferError driveNotACard(char letter, const std::string& folder) {
    const std::string drive = "ドライブ " + std::string(1, letter);
    return {TransferFailure::DriveNotACard,
            drive + "（" + folder +
                "）は電話のminiSDではありません。このフォルダーには、電話のカメラのフォルダー"
                "（DCIM\\100KKC24）がありません。電話のminiSDを差し込んでから、もう一度「実行」を押"
                "し、" +
                drive + " として使うminiSDを選んでください。",
            letter};
}

// The 4 GB limit is fixed in the text and only the file system's name varies, so this fits only
// file systems with that limit.
TransferError tooLargeForCard(const std::string& source, const std::string& fileSystem) {
    return {TransferFailure::TooLargeForCard,
            "ファイル" + quoted(source) + "は4 GB以上あるため、miniSDのファイルシステム（" +
                fileSystem + "）には保存できません。4 GB未満のファイルを選んでください。"};
}

TransferError tooLargeForDriver(const std::string& source, const std::string& driver,
                                unsigned long long largestFile) {
    // Shifting by 30 gives whole GiB, rounded down: 2147483648 becomes "2 GB".
    const std::string limit = std::to_string(largestFile >> 30) + " GB";
    return {
        TransferFailure::TooLargeForCard,
        "ファイル" + quoted(source) + "は" + limit +
            "を超えるため、このminiSDを読み書きしているドライバー（" + driver +
            "）では保存できません。" + driver + "が書けるのは" + limit +
            "までのファイルです。miniSDをシステムのFATドライバー（vfat）でマウントし直してから、"
            "もう一度お試しください。"};
}

// Uses the code of sourceNotRegular, so only the message says that the size is the trouble.
TransferError sourceSizeUnknown(const std::string& source) {
    return {TransferFailure::SourceNotRegular,
            quoted(source) + "は大きさの決まった普通のファイルではないため、コピーできません。"
                             "写真などのファイルを選んでください。"};
}

// Tells the user that another press saves under a different name, which holds only if the caller
// picks a new name on each run.
TransferError destinationExists(const std::string& destination) {
    return {TransferFailure::NameTaken, quoted(destination) +
                                            "は既にあります。もう一度「実行」を押してください。"
                                            "別の名前で保存します。"};
}

// Also NameTaken, but pressing again cannot help until photos are cleared away.
TransferError noFreeName(const std::string& folder) {
    return {TransferFailure::NameTaken, "フォルダー" + quoted(folder) +
                                            "には空いている名前がありません。"
                                            "写真を整理してから、もう一度お試しください。"};
}

TransferError cardFull(const std::string& destination) {
    return {TransferFailure::CardFull,
            "miniSDの空き容量が足りないため、" + quoted(destination) +
                "を保存できません。写真を整理して空きを作ってから、もう一度お試しください。"};
}

TransferError cardReadOnly(const std::string& destination) {
    return {TransferFailure::CardReadOnly, "miniSDに書き込めないため、" + quoted(destination) +
                                               "を保存できません。書き込み禁止になっていないか"
                                               "確かめてください。"};
}

// The code is CardReadOnly although the card may be full; the message therefore asks the user to
// check both.
TransferError cardRefused(const std::string& destination) {
    return {TransferFailure::CardReadOnly,
            "miniSDが書き込みを拒んだため、" + quoted(destination) +
                "を保存できません。このminiSDは空き容量を知らせないため、空き容量が足りないのか、"
                "書き込み禁止になっているのか分かりません。書き込み禁止になっていないか確かめ、"
                "写真を整理して空きを作ってから、もう一度お試しください。"};
}

TransferError cardRemoved(const std::string& destination) {
    return {TransferFailure::CardRemoved,
            "保存中にminiSDが取り外されたため、" + quoted(destination) +
                "を保存できませんでした。miniSDを差し込み直して、もう一度お試しください。"};
}

// Says nothing was saved, so it must not be thrown once the photo has its final name.
TransferError cardMismatch(const std::string& destination) {
    return {TransferFailure::CardMismatch,
            "miniSDから読み戻した" + quoted(destination) +
                "がコピー元と違うため、保存しませんでした。miniSDが故障しているか、"
                "容量を偽った製品の可能性があります。別のminiSDをお使いください。"};
}

// Says that the leftover was kept and nothing saved, so the thrower must neither delete it nor go
// on writing.
TransferError leftoverUnreadable(const std::string& leftover) {
    return {TransferFailure::CardNeedsCheck,
            "途中で止まった保存の一時ファイル" + quoted(leftover) +
                "が最後まで読めないため、消さずに残し、保存しませんでした。miniSDのファイルの"
                "管理情報（FAT）が傷んでいるため、このまま書き込むと他の写真まで傷むおそれが"
                "あります。パソコンのディスクチェック（Windowsのエラーチェックや fsck.fat）で"
                "miniSDを確かめて直してから、もう一度お試しください。"};
}

// Promises an unchanged card, so whatever the copy had written must be gone before this reaches
// the user.
TransferError cancelled() {
    return {TransferFailure::Cancelled, "保存を取り消しました。miniSDは元のままです。"};
}

TransferError ioError(const std::string& destination, const std::string& detail) {
    return {TransferFailure::IoError,
            quoted(destination) + "の保存中にエラーが発生しました。" + withDetail(detail)};
}

// A text and not an error, because the chosen card works until the program ends. The message calls
// table the settings folder, so it should name a folder.
std::string letterNotRemembered(char letter, const std::string& table, const std::string& detail) {
    return "ドライブ " + std::string(1, letter) +
           " として選んだminiSDを覚えておけませんでした。設定のフォルダー" + quoted(table) +
           "に書き込めないためです。このminiSDは、プログラムを終了するまで使えます。"
           "次に起動したときも使うには、そのフォルダーに書き込めるようにしてください。" +
           withDetail(detail);
}

// Returned as a warning because the photo is in place; a TransferError from a copy would mean that
// no new file was left.
std::string unconfirmedWrite(const std::string& destination, const std::string& detail) {
    return quoted(destination) +
           "を保存しましたが、miniSDが書き込みの完了を確認しませんでした。"
           "取り外す前に、電話で写真が見られるか確かめてください。" +
           withDetail(detail);
}

// Reuses the general warning, with a fixed sentence as the detail that appears on its last line.
std::string unconfirmedReadBack(const std::string& destination) {
    return unconfirmedWrite(destination,
                            "読み戻した内容がminiSD自体から読んだものか、確かめられませんでした。");
}

} // namespace transfer_errors
