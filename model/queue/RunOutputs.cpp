/*
 * Names a run's output files. freePath is the one numbering rule; preview feeds it the run's
 * handed-out paths, paths ahead in the plan, and the going and undecided names it treats as free.
 * choose makes the folder and withholds an undecided name; take records what choose gives so it is
 * not given twice.
 */
#include "queue/RunOutputs.h"

#include "QIAppUtil.h"
#include "clips/SourceProbe.h"

#include <QDir>
#include <QFileInfo>

QString RunOutputs::freePath(const QString& folder, const QString& name, const QString& extension,
                             const QSet<QString>* taken, const QSet<QString>* going)
{
    const QString stem = SourceProbe::stemOf(name);
    auto candidate = [&](const QString& number) {
        QString path = folder + "/" + stem + number + "." + extension;
        // One replace pass turns "///" into "//", so it repeats; folder "out/" gives
        // "out//clip.mp4", made "out/clip.mp4".
        while (path.contains(QLatin1String("//")))
            path.replace(QLatin1String("//"), QLatin1String("/"));
        return path;
    };
    auto isTaken = [&](const QString& path) {
        if (taken && taken->contains(path))
            return true;
        const QFileInfo info(path);
        // A dangling link counts as taken; a going name is free even while its file exists, but
        // `taken` is checked first and wins.
        return (info.exists() || info.isSymLink()) && !(going && going->contains(path));
    };
    QString path = candidate(QString());
    // With stem "clip" and "clip.mp4" present, tries "clip1.mp4", then "clip2.mp4", until one is
    // free.
    for (int n = 1; isTaken(path); ++n)
        path = candidate(QString::number(n));
    return path;
}

QString RunOutputs::startEventText(const QString& source, const QString& container)
{
    // The suffix of the file name, not of a dotted folder.
    const QString name = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
    // No dot gives an empty suffix.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1);
    return "file size: " + QIAppUtil::size2String(static_cast<unsigned long long>(QFileInfo(source).size()))
        + "; file format: " + suffix + "; converter: " + suffix + " to " + container.toLower();
}

QString RunOutputs::preview(const QString& folder, const QString& name, const QString& extension,
                            bool counted, const QSet<QString>& ahead) const
{
    // An undecided name counts as free here: it is the name the output gets
    // should its release delete the file.
    const QSet<QString> free = m_undecided.isEmpty() ? m_going : m_going + m_undecided;
    if (ahead.isEmpty())
        return freePath(folder, name, extension, counted ? &m_taken : nullptr, &free);
    // `ahead` joins the handed-out paths, or stands alone when they are not counted.
    const QSet<QString> taken = counted ? m_taken + ahead : ahead;
    return freePath(folder, name, extension, &taken, &free);
}

QString RunOutputs::choose(const QString& folder, const QString& name, const QString& extension) const
{
    // The caller of an undecided name waits for the release's word.
    const QString path = preview(folder, name, extension);
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    // preview treats an undecided name as free, so it may land on one; empty then, though the
    // folder is already made.
    return m_undecided.contains(path) ? QString() : path;
}

QString RunOutputs::take(const QString& folder, const QString& name, const QString& extension)
{
    const QString path = choose(folder, name, extension);
    if (!path.isEmpty())
        handOut(path);
    return path;
}
