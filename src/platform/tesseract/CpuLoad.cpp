#include "platform/tesseract/CpuLoad.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <thread>

namespace platform::tesseract {

namespace {

// Shorter windows see one scheduler tick more or less as a whole core.
constexpr qint64 windowMs = 150;

int coreCount()
{
    return std::max(1, int(std::thread::hardware_concurrency()));
}

QByteArray firstLine(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readLine();
}

} // namespace

CpuLoad::CpuLoad()
    : last_(look())
    , othersBusy_(coreCount())
{
    sinceLast_.start();
}

std::optional<CpuLoad::Sample> CpuLoad::look()
{
    // "cpu  user nice system idle iowait irq softirq steal ..." for all cores together.
    const QList<QByteArray> machine = firstLine("/proc/stat").simplified().split(' ');
    // The process's own line: its name is in parentheses and may hold spaces; utime and stime are the
    // 12th and 13th fields after it.
    const QByteArray self = firstLine("/proc/self/stat");
    const QList<QByteArray> own = self.mid(self.lastIndexOf(')') + 2).split(' ');
    if (machine.size() < 9 || machine.first() != "cpu" || own.size() < 13)
        return std::nullopt;
    const auto field = [&machine](int index) { return machine[index].toULongLong(); };
    Sample sample;
    sample.busy = field(1) + field(2) + field(3) + field(6) + field(7) + field(8);
    sample.total = sample.busy + field(4) + field(5);
    sample.own = own[11].toULongLong() + own[12].toULongLong();
    return sample;
}

double CpuLoad::othersBusyCores(const Sample& before, const Sample& after, int cores)
{
    if (after.total <= before.total)
        return cores;
    const double busy = double(after.busy - before.busy) - double(after.own - before.own);
    return std::clamp(busy / double(after.total - before.total) * cores, 0.0, double(cores));
}

double CpuLoad::othersBusyCores()
{
    std::lock_guard lock(mutex_);
    if (sinceLast_.elapsed() < windowMs)
        return othersBusy_;
    const std::optional<Sample> now = look();
    othersBusy_ = last_ && now ? othersBusyCores(*last_, *now, coreCount()) : coreCount();
    last_ = now;
    sinceLast_.restart();
    return othersBusy_;
}

} // namespace platform::tesseract
