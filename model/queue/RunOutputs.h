#pragma once

// Where a run writes: the one place that names an output (a task's own and
// the merge's), makes its folder and words the usage event of a starting
// conversion. Nothing here touches a widget or the engine.

#include <QSet>
#include <QString>

class RunOutputs
{
public:
    // folder/stem.ext, or folder/stem<n>.ext for n = 1, 2, ... while that file
    // (or a dangling link of that name) exists or is in `taken`; "//" collapsed.
    // A file in `going` is free: it is deleted before anything opened later.
    // (RunOutputs::choose adds the names whose release has not told yet.)
    static QString freePath(const QString& folder, const QString& name, const QString& extension,
                            const QSet<QString>* taken, const QSet<QString>* going = nullptr);
    // The usage event text of a starting conversion: the source's size and
    // suffix and the target container.
    static QString startEventText(const QString& source, const QString& container);

    // The output in `folder` for a source file named `name`, numbered past
    // the files there and the paths this run handed out; the folder is made
    // (with its parents) when missing. Not handed out yet. Empty while the
    // name it would be waits for a release to tell whether its file stays
    // (see undecided): ask again once it has told.
    QString choose(const QString& folder, const QString& name, const QString& extension) const;
    // The path choose would give now, the folder left as it is; an
    // undecided name counts as free. Without `counted`, the paths this run
    // handed out are not counted either: a run started later forgets them.
    // The paths in `ahead` are taken too: those the outputs named before
    // this one will have taken by its turn. The one rule by which a run
    // names its outputs and a row names the file its next run writes.
    QString preview(const QString& folder, const QString& name, const QString& extension, bool counted = true,
                    const QSet<QString>& ahead = QSet<QString>()) const;
    // The engine only creates a file at open, so a path chosen but not yet
    // opened (or whose open failed) would otherwise be chosen twice.
    void handOut(const QString& path) { m_taken.insert(path); }
    // choose, then handOut; empty (nothing handed out) when choose is.
    QString take(const QString& folder, const QString& name, const QString& extension);

    const QSet<QString>& taken() const { return m_taken; }
    // Forgets the paths handed out; not those going.
    void clear() { m_taken.clear(); }

    // The output of a job not seen to end, being released on the opener
    // thread: the release deletes a partial file but keeps a whole one (the
    // job may finish before the release comes round), and only it can tell
    // which. Until decided, its name is neither free nor taken: choose gives
    // no name that would be it, so that a run started right after a cancel
    // keeps its names once they are free, and never opens onto a kept file.
    void undecided(const QString& path) { m_undecided.insert(path); }
    // The release has run: a kept file now takes its name as any file does.
    void decided(const QString& path) { m_undecided.remove(path); }
    // A path handed out whose file is let go of before anything was written
    // to it: no longer this run's, and going (its release always deletes it
    // before any open handed over later, so its name is free at once).
    void withdraw(const QString& path)
    {
        m_taken.remove(path);
        m_going.insert(path);
    }
    void gone(const QString& path) { m_going.remove(path); }
    // A path handed out whose open was never tried: free again.
    void giveBack(const QString& path) { m_taken.remove(path); }

private:
    QSet<QString> m_taken;
    QSet<QString> m_going;
    QSet<QString> m_undecided;
};
