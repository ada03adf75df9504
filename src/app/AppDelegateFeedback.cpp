// The HUD operations of the application delegate. Stand-ins until the HUD is built.
#include "app/AppDelegate.h"

void AppDelegate::showFeedback(int, std::optional<FeedbackStyle>, QScreen*) {}

void AppDelegate::showFeedbackMessage(const QString&, std::optional<FeedbackStyle>, QScreen*) {}

void AppDelegate::handlePreviewError(std::exception_ptr) {}

void AppDelegate::handleFormatError(std::exception_ptr) {}

void AppDelegate::closeFeedbackWindow() {}
