#pragma once
// Control identifiers of the main window and the popup, so that tests and accessibility tools can find
// each control without relying on its (translated) text: a button's or the list's window ID, a label's
// child id in its window's accessible object (labels have no window).

namespace ctlid {

constexpr int kAppList = 100;
constexpr int kClose = 101;
constexpr int kMinimize = 102;
constexpr int kClearAll = 103;
constexpr int kSelectAll = 104;
constexpr int kInstall = 105;
constexpr int kLeave = 106;
constexpr int kBrowse = 107;
constexpr int kDestFolderValue = 110;
constexpr int kRequirementValue = 111;
constexpr int kAvailableValue = 112;
constexpr int kStatus = 113;
constexpr int kPercent = 114;
constexpr int kProgress = 115;
constexpr int kVersion = 116;
constexpr int kDescription = 117;
constexpr int kSelectApp = 118;
constexpr int kDestFolderLabel = 119;
constexpr int kRequirementLabel = 120;
constexpr int kAvailableLabel = 121;

constexpr int kPopupClose = 201;
constexpr int kPopupOk = 202;
constexpr int kPopupCancel = 203;
constexpr int kPopupTitle = 204;
constexpr int kPopupMessage = 205;

}  // namespace ctlid
