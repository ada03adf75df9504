/*
 * Checks test output against a stored file: whole byte arrays are compared first, and only a
 * mismatch is split into lines to find the place to report.
 */
#include "support/GoldenFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace testsupport {

namespace {

// The first line where the two differ, counted from 1, with both versions of it.
QString firstDifference(const QByteArray& expected, const QByteArray& actual)
{
    const QList<QByteArray> want = expected.split('\n');
    const QList<QByteArray> got = actual.split('\n');
    for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i) {
        const QByteArray a = want.value(i, "<end of file>");
        const QByteArray b = got.value(i, "<end of file>");
        // One arg() call fills all three places, so a "%1" inside the compared text stays as it
        // is.
        if (a != b)
            return QStringLiteral("line %1\n  expected: %2\n  actual:   %3")
                .arg(QString::number(i + 1), QString::fromUtf8(a.left(400)), QString::fromUtf8(b.left(400)));
    }
    return QStringLiteral("no line differs");
}

} // namespace

testing::AssertionResult matchesGoldenFile(const QByteArray& actual, const QString& relativePath)
{
    const QString path = QDir(QStringLiteral(VENDRIGAL_TESTS_SOURCE_DIR)).filePath(relativePath);
    // Only the exact value "1" rewrites; anything else compares.
    if (qEnvironmentVariable("VENDRIGAL_UPDATE_GOLDEN") == QLatin1String("1")) {
        QDir().mkpath(QFileInfo(path).path());
        // QSaveFile replaces the old file only on commit(), so a failed or short write leaves it
        // intact.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(actual) != actual.size() || !file.commit())
            return testing::AssertionFailure() << "could not write " << path.toStdString();
        return testing::AssertionSuccess();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return testing::AssertionFailure() << "missing golden file " << path.toStdString();
    const QByteArray expected = file.readAll();
    if (expected == actual)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << relativePath.toStdString() << " differs at "
                                       << firstDifference(expected, actual).toStdString();
}

} // namespace testsupport
