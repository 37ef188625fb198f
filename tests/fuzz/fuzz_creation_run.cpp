// The creation run over one or two list files of arbitrary content, in a
// scratch drive: the first-line test, the collecting and the cleaning must
// never crash, the run ends with "Done." or with the help message (and then
// has made nothing), and nothing is made outside the scratch folder.
//
// Safety: this may run as root on a real machine. Drive Z: is the host's
// root, so every ":" that could end up after a letter other than C is
// rewritten before the run; and every path the run could create (each line
// as cleaned, and each of its parents) is checked to map inside the scratch
// folder before anything is created.
#include "core/code_page.h"
#include "core/creation_run.h"
#include "core/help_message.h"
#include "fuzz_support.h"
#include "platform/host_paths.h"
#include "platform/path_probes.h"
#include "support/report_locations.h"
#include "support/scripted_window_services.h"

#include <QDir>
#include <QFile>

namespace {

using Kind = Platform::ScriptedWindowServices::Call::Kind;

bool removedByCleaning(char c)
{
    return c == '/' || c == '?' || c == '<' || c == '>' || c == '\'' || c == '"';
}

// Keeps ":" only where the cleaned text has a C or c before it.
void onlyDriveC(QByteArray& content)
{
    for (qsizetype i = 0; i < content.size(); ++i) {
        if (content[i] != ':')
            continue;
        qsizetype j = i - 1;
        while (j >= 0 && removedByCleaning(content[j]))
            --j;
        if (j < 0 || (content[j] != 'C' && content[j] != 'c'))
            content[i] = ';';
    }
}

// Every path the run could hand to the folder creation for this file must
// map into the scratch folder; otherwise stop before anything is made.
void guard(const QByteArray& content, const Fuzz::Scratch& scratch)
{
    for (QByteArray line : content.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        QString path = Core::CodePage::decode(line);
        for (const char16_t c : {u'/', u'?', u'<', u'>', u'\'', u'"'})
            path.remove(QChar(c));
        // Spaces only: the run trims nothing else.
        qsizetype end = path.size();
        while (end > 0 && path[end - 1] == u' ')
            --end;
        qsizetype begin = 0;
        while (begin < end && path[begin] == u' ')
            ++begin;
        path = path.mid(begin, end - begin);
        for (qsizetype at = 0; at <= path.size(); ++at) {
            if (at < path.size() && path[at] != u'\\')
                continue;
            const Platform::HostPath h = Platform::toHostPath(scratch.environment(), path.left(at),
                                                              Platform::PathPurpose::Create);
            if (!h.failure && !scratch.contains(h.path))
                Fuzz::fail("a list line maps outside the scratch folder",
                           path + QLatin1String(" -> ") + QFile::decodeName(h.path));
        }
    }
}

void writeFile(const QString& host, const QByteArray& content)
{
    QFile f(host);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        Fuzz::fail("cannot write a list file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Scratch& scratch = Fuzz::Scratch::instance();
    if (size == 0)
        return 0;
    // Byte 0 odd: two list files, split at the first 0xFF byte.
    QByteArray rest = Fuzz::bytes(data + 1, size - 1);
    QList<QByteArray> files{rest};
    if (data[0] & 1) {
        const qsizetype cut = rest.indexOf('\xFF');
        files = {cut < 0 ? rest : rest.left(cut), cut < 0 ? QByteArray() : rest.mid(cut + 1)};
    }

    QDir().mkpath(scratch.drive() + QLatin1String("/lists"));
    std::vector<QString> entries;
    for (qsizetype i = 0; i < files.size(); ++i) {
        onlyDriveC(files[i]);
        guard(files[i], scratch);
        const QString name = QString::number(i + 1) + QLatin1String(".txt");
        writeFile(scratch.drive() + QLatin1String("/lists/") + name, files[i]);
        entries.push_back(QLatin1String("C:\\lists\\") + name);
    }
    const QStringList before = Fuzz::Scratch::tree(scratch.root());

    Platform::ScriptedWindowServices services;
    Core::RunGuard busy;
    const Core::RunResult result = Core::runCreation(scratch.context(), entries, services, busy,
                                                     ReportAt::kCreation, ReportAt::kHelp);

    if (busy.isBusy())
        Fuzz::fail("the busy flag stayed set");
    const QStringList texts = services.messageTexts();
    // "Done." names exactly what the run could not do, and that is not there.
    const bool done = result.end == Core::RunResult::End::Done &&
                      texts == QStringList{Core::runSummary(result.folders, result.listFiles)};
    for (const Core::RunFailure& f : result.folders) {
        if (Platform::Fs::isFolder(scratch.environment(), f.what))
            Fuzz::fail("a folder named as not created exists", f.what);
    }
    const bool help = texts == QStringList{Core::helpMessageText(),
                                           QStringLiteral("Would you like to see the help file?")};
    if (!done && !help)
        Fuzz::fail("the run ended neither with Done. nor with the help message",
                   texts.join(QLatin1String(" | ")));
    if (!services.callsOf(Kind::ShellOpen).empty() || !services.callsOf(Kind::ShellCommand).empty())
        Fuzz::fail("the run asked the shell for something");
    if (QDir(scratch.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) !=
        QStringList{QStringLiteral("drive")})
        Fuzz::fail("something was made beside the scratch drive");
    if (help && Fuzz::Scratch::tree(scratch.root()) != before)
        Fuzz::fail("a run stopped by the first-line test made folders");

    scratch.reset();
    return 0;
}
