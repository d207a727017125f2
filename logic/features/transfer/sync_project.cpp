/*
 * Pairs a cloud project with an optional Silverstack project and makes the pair a value that can
 * be compared, hashed and printed. The Silverstack project is held by shared pointer, yet equality
 * and hash look through it at the record, so two pairs with separately loaded but equal records
 * match.
 */
#include "features/transfer/sync_project.h"

namespace kestrane::transfer
{

SyncProject::SyncProject(projects::Project kestraneProject,
    std::shared_ptr<const silverstack::SilverstackProjectBase> silverstackProject)
    : m_kestraneProject(std::move(kestraneProject))
    , m_silverstackProject(std::move(silverstackProject))
{
}

bool SyncProject::operator==(const SyncProject &other) const
{
    if (!(m_kestraneProject == other.m_kestraneProject))
        return false;
    // Handles null before the dereference below: one side null gives false, both null gives true.
    if (!m_silverstackProject || !other.m_silverstackProject)
        return !m_silverstackProject && !other.m_silverstackProject;
    return *m_silverstackProject == *other.m_silverstackProject;
}

QString SyncProject::toString() const
{
    return QStringLiteral("SyncProject{KestraneProject: ") + m_kestraneProject.name
        + QStringLiteral(", silverstackProject: ")
        + (m_silverstackProject ? m_silverstackProject->name : QStringLiteral("null"))
        + QLatin1Char('}');
}

size_t qHash(const SyncProject &project, size_t seed)
{
    // Without a Silverstack project the seed stands in for its hash; with seed 0 the XOR then
    // leaves the cloud project's hash unchanged.
    const size_t silverstack
        = project.silverstackProject() ? qHash(*project.silverstackProject(), seed) : seed;
    return projects::qHash(project.KestraneProject(), seed) ^ silverstack;
}

} // namespace kestrane::transfer
