/*
 * Records the paths of the sample files in the Samples folder beside the program in the user's
 * settings, scrambled character by character against a key, and loads them into the input list on
 * request. runFirstRunSampleStep writes the record only while the setting is empty.
 * LoadSampleFiles reads the record back, records the folder again when none of the stored paths
 * exists, and appends the ones that exist. Scrambling and unscrambling share one loop that pumps
 * window events between characters.
 */
#include "shell/sample_files.h"

#include "core/code_page.h"
#include "inputlist/add_folder.h"
#include "inputlist/input_list.h"
#include "platform/environment.h"
#include "platform/path_probes.h"
#include "platform/window_services.h"
#include "store/settings_store.h"

#include <algorithm>

namespace Shell {

namespace {

const QString kApp = QString::fromUtf16(Store::kSettingsApp);
const QString kSection = QString::fromUtf16(Store::kSettingsSection);
const QString kSnapshot = QStringLiteral("Snapshot");

// A character counts as held by the code page only when converting it to its code and back gives
// the same character.
bool inCodePage(QChar c)
{
    return Core::CodePage::toUnicode(Core::CodePage::fromUnicode(c)) == c;
}

template <typename Combine>
QString transform(const QString& text, const QString& key, Platform::WindowServices& services,
                  Combine combine)
{
    const QByteArray keyCodes = Core::CodePage::encode(key);
    QString out;
    out.reserve(text.size());
    qsizetype p = 0;
    for (QChar ch : text) {
        // Runs once per character, so the window stays responsive while a long text is processed.
        services.processEvents();
        // An empty key gives k = 0 for every character. The key position advances for every
        // character, including those passed through unchanged, so both directions stay in step.
        const int k = keyCodes.isEmpty() ? 0 : uchar(keyCodes[p]);
        if (!keyCodes.isEmpty())
            p = (p + 1) % keyCodes.size();
        if (!inCodePage(ch)) {
            out += ch;
            continue;
        }
        const int c = Core::CodePage::fromUnicode(ch);
        out += Core::CodePage::toUnicode(uchar(combine(c, k)));
    }
    return out;
}

} // namespace

QString ScrambleText(const QString& text, const QString& key, Platform::WindowServices& services)
{
    // Wraps within 1..255, for example c = 200 and k = 100 gives 300, which becomes 45.
    return transform(text, key, services, [](int c, int k) {
        int s = c + k;
        if (s > 255)
            s -= 255;
        return s;
    });
}

QString UnscrambleText(const QString& text, const QString& key, Platform::WindowServices& services)
{
    // Undoes ScrambleText, for example d = 45 and k = 100 gives -55, which becomes 200.
    return transform(text, key, services, [](int d, int k) {
        int s = d - k;
        if (s < 1)
            s += 255;
        return s;
    });
}

QString samplePathsPlainForm(const Platform::Environment& env, const QString& programFolder)
{
    const QString folder = programFolder + QLatin1String("\\Samples");
    QString plain;
    for (const QString& name : AddFolder::ListFiles(env, folder, QStringLiteral("*.*")))
        plain += folder + u'\\' + name + u'|';
    // Removes the separator left after the last name. A folder with no files gives an empty text.
    if (!plain.isEmpty())
        plain.chop(1);
    return plain;
}

void RecordSamplePaths(const Platform::Environment& env, const QString& programFolder,
                       Platform::WindowServices& services)
{
    const QString scrambled = ScrambleText(samplePathsPlainForm(env, programFolder),
                                           QString::fromUtf16(kSampleKey), services);
    Store::SaveSetting(env.user(), kApp, kSection, kSnapshot, scrambled);
}

void runFirstRunSampleStep(const Platform::Environment& env, const QString& programFolder,
                           Platform::WindowServices& services)
{
    // An empty setting means nothing has been recorded yet, so later starts keep the first record.
    if (Store::GetSetting(env.user(), kApp, kSection, kSnapshot, QString()).isEmpty())
        RecordSamplePaths(env, programFolder, services);
}

namespace {

QStringList recordedSamplePaths(const Platform::Environment& env,
                                Platform::WindowServices& services)
{
    const QString stored = Store::GetSetting(env.user(), kApp, kSection, kSnapshot,
                                             QString::fromUtf16(Store::kFalseText));
    const QString plain = UnscrambleText(stored, QString::fromUtf16(kSampleKey), services);
    // Splitting an empty text would give one empty path, so an empty result is returned instead.
    return plain.isEmpty() ? QStringList() : plain.split(u'|');
}

} // namespace

void LoadSampleFiles(const Platform::Environment& env, InputList::Model& list,
                     const QString& programFolder, Platform::WindowServices& services)
{
    const auto exists = [&](const QString& path) { return Platform::Fs::exists(env, path); };
    QStringList paths = recordedSamplePaths(env, services);
    // After an upgrade or a move every recorded path is gone; the samples now
    // beside the program are recorded again so the button keeps working.
    if (std::none_of(paths.cbegin(), paths.cend(), exists) &&
        !samplePathsPlainForm(env, programFolder).isEmpty()) {
        RecordSamplePaths(env, programFolder, services);
        paths = recordedSamplePaths(env, services);
    }
    for (const QString& part : paths) {
        // Missing files are skipped and paths already listed are not added twice.
        if (exists(part) && !list.ListContains(part))
            list.append(part);
    }
    const auto answer = services.messageBox(
        QStringLiteral("Would you like this software to open the folder where these sample files "
                       "are stored (so that you can view them before working with them)?"),
        Platform::WindowServices::Buttons::YesNo);
    if (answer == Platform::WindowServices::Answer::Yes)
        services.shellOpen(programFolder + QLatin1String("\\Samples\\"));
}

} // namespace Shell
