#pragma once

#include "platform/RegionCapture.h"

#include <QStringList>

namespace platform {

// The region capture as a child process, started with an argument list (never through a shell) and
// the output path as its last argument: `maim --select --hidecursor` by default, or the program that
// VENDRIGAL_CAPTURE_TOOL names.
class ToolRegionCapture final : public RegionCapture {
public:
    ToolRegionCapture(QString program, QStringList arguments);
    static std::shared_ptr<ToolRegionCapture> fromEnvironment();

    std::unique_ptr<RegionCaptureProcess> prepare(const QString& outputPath) override;

    const QString& program() const { return program_; }
    const QStringList& arguments() const { return arguments_; }

private:
    QString program_;
    QStringList arguments_;
};

} // namespace platform
