// Runs the fuzz target on the files named on the command line, and on every file in the
// folders named there, so that a corpus replays as an ordinary test in any build. A finding
// aborts, as under the fuzzer.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char *argv[])
{
    QStringList inputs;
    for (int i = 1; i < argc; ++i) {
        const QString named = QFile::decodeName(argv[i]);
        if (!QFileInfo(named).isDir()) {
            inputs.append(named);
            continue;
        }
        const QDir folder(named);
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name))
            inputs.append(folder.filePath(name));
    }
    for (const QString &input : inputs) {
        QFile file(input);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(input));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        std::printf("%s\n", qPrintable(input));
        std::fflush(stdout); // before a finding's abort can lose it
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    }
    std::printf("%lld inputs replayed\n", static_cast<long long>(inputs.size()));
    return inputs.isEmpty() ? 1 : 0;
}
