#pragma once

#include "platform/RunningApp.h"

#include <QRect>
#include <optional>

// The host window the paste panel floats over: its application's process, the window and its frame
// (decoration included, global coordinates) when the panel opened.
struct CandidateHostWindowSnapshot {
    qint64 pid = 0;
    quint32 window = 0;
    QRect frame;

    bool operator==(const CandidateHostWindowSnapshot&) const = default;

    // The application's focused (else main) window; none without an application, without the
    // permission to read other applications' windows, for this program itself, or when no window of
    // the application can be read.
    static std::optional<CandidateHostWindowSnapshot> capture(const std::optional<platform::RunningApp>& app,
                                                              bool hasDesktopAccess);
};
