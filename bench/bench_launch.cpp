// Launch cost of Vendrigal beside a bare tray program, on the current X display: the time from exec to
// the "ready" line ("[AppDelegate] Launch complete." for Vendrigal), and the resident memory after
// 2 s idle. Run it through scripts/bench.sh, which provides the display.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {

// Both figures stay 0 until measured: launchMs when no ready line comes within the deadline,
// rssMiB when no VmRSS line can be read.
struct Sample {
    double launchMs = 0;
    double rssMiB = 0;
};

// Takes the first number after the VmRSS label, which the kernel gives in kB: "VmRSS:   20480 kB"
// gives 20.0.
double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

Sample measure(const QString& program, const QByteArray& readyPrefix)
{
    // Each run gets its own empty directory. Declared before the process, it is destroyed after
    // it, so it outlasts the child that uses it.
    QTemporaryDir config;
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("VENDRIGAL_CONFIG_DIR", config.path());
    env.insert("VENDRIGAL_BRIDGE_PORT", "0");
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray output;
    Sample sample;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // No event loop runs here, so this wait is what moves the child's output along; its 5 ms
        // limit lets the deadline be checked again.
        process.waitForReadyRead(5);
        output += process.readAllStandardOutput();
        // The prefix counts only at the start of a line. The search covers all output so far, so a
        // prefix split between two reads is still found.
        if (output.contains("\n" + readyPrefix) || output.startsWith(readyPrefix)) {
            sample.launchMs = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    QThread::msleep(2000);
    sample.rssMiB = residentMiB(process.processId());
    ::kill(pid_t(process.processId()), SIGTERM);
    process.waitForFinished(5000);
    return sample;
}

// Sorts its own copy and needs at least one value. Five values give the third smallest; an even
// count gives the upper of the middle two.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The medians of a series of samples.
Sample medianOf(const std::vector<Sample>& samples)
{
    std::vector<double> launch, rss;
    for (const Sample& s : samples) {
        launch.push_back(s.launchMs);
        rss.push_back(s.rssMiB);
    }
    // Each median is taken on its own, so the two may come from different runs.
    return {median(launch), median(rss)};
}

void report(const char* name, const Sample& m)
{
    std::printf("%-10s launch median %7.1f ms   resident after 2 s idle median %6.1f MiB\n", name, m.launchMs, m.rssMiB);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_launch VENDRIGAL_BINARY BARE_TRAY_BINARY [RUNS]\n");
        return 2;
    }
    const int runs = args.size() > 3 ? args[3].toInt() : 5;
    std::vector<Sample> vendrigal, bare;
    // The programs take turns, so a slow drift in the machine's load falls on both series.
    for (int i = 0; i < runs; ++i) {
        bare.push_back(measure(args[2], "ready"));
        vendrigal.push_back(measure(args[1], "[AppDelegate] Launch complete."));
    }
    const Sample bareMedian = medianOf(bare);
    const Sample vendrigalMedian = medianOf(vendrigal);
    report("bare tray", bareMedian);
    report("vendrigal", vendrigalMedian);
    // Vendrigal over the bare program: 300 ms against 150 ms prints 2.00x.
    std::printf("ratio      launch %.2fx   resident %.2fx\n", vendrigalMedian.launchMs / bareMedian.launchMs,
                vendrigalMedian.rssMiB / bareMedian.rssMiB);
    return 0;
}
