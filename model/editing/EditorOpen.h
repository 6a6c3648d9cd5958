#pragma once

#include <QString>

// The editor's open of a clip, joined from two answers that come in either
// order: the player's (the file and its first picture) and the reader's (the
// clip's facts). The second answer decides; an answer of an open dropped or
// replaced meanwhile is not taken, and an open decides once.
class EditorOpen
{
public:
    enum class Outcome { Waiting, Failed, Opened };

    // A new open of path, replacing any under way; the reader's answer is
    // given back with the generation returned.
    quint64 start(const QString& path);
    // Ends the open under way without an outcome.
    void drop();
    bool isOpening() const { return m_opening; }
    bool isCurrent(quint64 generation) const { return m_opening && generation == m_generation; }
    const QString& path() const { return m_path; }
    // Whether the reader read the clip, once the outcome is Opened.
    bool infoOpened() const { return m_infoOpened; }

    // The player answers for the open under way only; an answer with none
    // (an open made otherwise) is Waiting and changes nothing.
    Outcome playerAnswered(bool opened);
    Outcome infoAnswered(quint64 generation, bool opened);

private:
    Outcome decide();

    bool m_opening = false;
    quint64 m_generation = 0;
    QString m_path;
    bool m_playerDone = false;
    bool m_playerOpened = false;
    bool m_infoDone = false;
    bool m_infoOpened = false;
};
