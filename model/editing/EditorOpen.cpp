/*
 * Joins the player's and the reader's answers into one open. start and drop bump a shared
 * generation, so a reader answer carrying an older generation fails isCurrent, and decide ends the
 * open once both answers have come.
 */
#include "editing/EditorOpen.h"

quint64 EditorOpen::start(const QString& path)
{
    ++m_generation;
    m_opening = true;
    m_path = path;
    m_playerDone = m_playerOpened = m_infoDone = m_infoOpened = false;
    return m_generation;
}

void EditorOpen::drop()
{
    ++m_generation;
    m_opening = false;
}

EditorOpen::Outcome EditorOpen::playerAnswered(bool opened)
{
    if (!m_opening || m_playerDone)
        return Outcome::Waiting;
    m_playerDone = true;
    m_playerOpened = opened;
    return decide();
}

EditorOpen::Outcome EditorOpen::infoAnswered(quint64 generation, bool opened)
{
    if (!isCurrent(generation) || m_infoDone)
        return Outcome::Waiting;
    m_infoDone = true;
    m_infoOpened = opened;
    return decide();
}

EditorOpen::Outcome EditorOpen::decide()
{
    if (!m_playerDone || !m_infoDone)
        return Outcome::Waiting;
    // Cleared so that no later answer decides again; only the player's result picks Opened.
    m_opening = false;
    return m_playerOpened ? Outcome::Opened : Outcome::Failed;
}
