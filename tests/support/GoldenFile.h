#pragma once

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

// Compares bytes with a file kept under tests/ (the path is relative to that folder), byte for byte. With
// VENDRIGAL_UPDATE_GOLDEN=1 in the environment the file is written instead, to be reviewed in the diff.
testing::AssertionResult matchesGoldenFile(const QByteArray& actual, const QString& relativePath);

} // namespace testsupport
